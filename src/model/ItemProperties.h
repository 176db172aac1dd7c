// The values of an item that the item sheet edits as one record, besides its texts, its download flag and
// its quote-server definition. Links to other items travel as item ids; an id that names no item of the
// document means "no exchange-rate item" for the currency block and "the item itself" for the formula
// block.
#pragma once

#include <string>

#include "model/ItemId.h"
#include "platform/DateTime.h"

class CSekuro;

struct ItemChartBlock {
    int m_bChartOptions = 1;
    int m_bChartGrid = 0;
    int m_nChartValues = 0;
    int m_nChartAxes = 0;
    tw::DateTime m_dateChartBegin;
    tw::DateTime m_dateChartEnd;
    int m_bChartBegin = 0;
    int m_bChartEnd = 0;
    int m_colorChart = 0;
    int m_bChartBreakEven = 0;
    int m_bChartTransactions = 0;
};

// The limit warnings and the investment figures; the figures are recomputed from the transactions
// whenever the block is applied.
struct ItemLimitBlock {
    int m_bWarnAbove = 0;
    int m_bWarnBelow = 0;
    int m_bWarnDeviation = 0;
    double m_dWarnAbove = 0;
    double m_dWarnBelow = 0;
    double m_dWarnDeviation = 0;
    double m_dUnitsHeld = 0;
    double m_dBreakEven = 0;
    double m_dAveragePrice = 0;
};

struct ItemCurrencyBlock {
    bool m_bConvertCurrency = false;
    ItemId exchangeItem = kNoItem;
};

struct ItemFormulaBlock {
    std::string m_strFormula;
    bool m_bFormulaPercent = false;
    ItemId formulaItemX = kNoItem;  // kNoItem: the item itself
    int m_nFormulaValueX = 0;
    ItemId formulaItemY = kNoItem;  // kNoItem: the item itself
    int m_nFormulaValueY = 0;
};

struct ItemProperties {
    ItemChartBlock chart;
    ItemLimitBlock limits;
    ItemCurrencyBlock currency;
    ItemFormulaBlock formula;
};

// The item's current values, for filling the item sheet.
ItemProperties ReadItemProperties(const CSekuro& item);
