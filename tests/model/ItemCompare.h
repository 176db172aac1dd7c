// Field-by-field comparison of portfolio items for the file tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/SekuroItem.h"

namespace tw::test {

// The name of a linked item, or a marker for none and for the item itself.
inline std::string LinkName(const CSekuro& owner, const CSekuro* link) {
    // A marker rather than a name keeps a link to itself from matching a link to another item of
    // the same name.
    if (link == nullptr) return "<none>";
    if (link == &owner) return "<self>";
    // Items of two documents are distinct objects, so other links compare by the linked item's
    // name.
    return link->m_strName;
}

// Everything the file keeps of an item, links compared by the names of the linked items.
inline void ExpectSameItem(const CSekuro& a, const CSekuro& b) {
    // Every failure below is reported under the first item's name.
    SCOPED_TRACE("item " + a.m_strName);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strSymbol, b.m_strSymbol);
    EXPECT_EQ(a.m_strCategory, b.m_strCategory);
    EXPECT_EQ(a.m_strNote, b.m_strNote);
    EXPECT_EQ(a.m_bDownload, b.m_bDownload);
    EXPECT_EQ(a.m_bInvestmentHistory, b.m_bInvestmentHistory);
    EXPECT_EQ(a.m_bCashAccount, b.m_bCashAccount);
    // Short aliases for the two server settings, compared field by field.
    const ServerSettings& s = a.m_serverSettings;
    const ServerSettings& t = b.m_serverSettings;
    EXPECT_EQ(s.name, t.name);
    EXPECT_EQ(s.URL, t.URL);
    EXPECT_EQ(s.Timeout, t.Timeout);
    EXPECT_EQ(s.TAUSEND, t.TAUSEND);
    EXPECT_EQ(s.DECIMAL, t.DECIMAL);
    EXPECT_EQ(s.Format, t.Format);
    EXPECT_EQ(s.Text_before_Value, t.Text_before_Value);
    EXPECT_EQ(s.Nr_HTML_before_Value, t.Nr_HTML_before_Value);
    EXPECT_EQ(s.Numbers_before_Value, t.Numbers_before_Value);
    EXPECT_EQ(s.NoCaseSensitiv, t.NoCaseSensitiv);
    EXPECT_EQ(s.Filtering, t.Filtering);
    EXPECT_EQ(s.RegExp, t.RegExp);
    EXPECT_EQ(a.m_bWarnBelow, b.m_bWarnBelow);
    EXPECT_EQ(a.m_bWarnAbove, b.m_bWarnAbove);
    EXPECT_EQ(a.m_bWarnDeviation, b.m_bWarnDeviation);
    EXPECT_EQ(a.m_dWarnBelow, b.m_dWarnBelow);
    EXPECT_EQ(a.m_dWarnAbove, b.m_dWarnAbove);
    EXPECT_EQ(a.m_dWarnDeviation, b.m_dWarnDeviation);
    EXPECT_EQ(a.m_dUnitsHeld, b.m_dUnitsHeld);
    EXPECT_EQ(a.m_dBreakEven, b.m_dBreakEven);
    EXPECT_EQ(a.m_dAveragePrice, b.m_dAveragePrice);
    EXPECT_EQ(a.m_bChartOptions, b.m_bChartOptions);
    EXPECT_EQ(a.m_bChartGrid, b.m_bChartGrid);
    EXPECT_EQ(a.m_nChartValues, b.m_nChartValues);
    EXPECT_EQ(a.m_nChartAxes, b.m_nChartAxes);
    // Dates compare by day value and status rather than as objects.
    EXPECT_EQ(a.m_dateChartBegin.GetDays(), b.m_dateChartBegin.GetDays());
    EXPECT_EQ(a.m_dateChartBegin.GetStatus(), b.m_dateChartBegin.GetStatus());
    EXPECT_EQ(a.m_dateChartEnd.GetDays(), b.m_dateChartEnd.GetDays());
    EXPECT_EQ(a.m_dateChartEnd.GetStatus(), b.m_dateChartEnd.GetStatus());
    EXPECT_EQ(a.m_bChartBegin, b.m_bChartBegin);
    EXPECT_EQ(a.m_bChartEnd, b.m_bChartEnd);
    EXPECT_EQ(a.m_colorChart, b.m_colorChart);
    EXPECT_EQ(a.m_bChartTransactions, b.m_bChartTransactions);
    EXPECT_EQ(a.m_bChartBreakEven, b.m_bChartBreakEven);
    EXPECT_EQ(a.m_bConvertCurrency, b.m_bConvertCurrency);
    // Links go through LinkName so items of two documents can be compared.
    EXPECT_EQ(LinkName(a, a.m_pExchangeItem), LinkName(b, b.m_pExchangeItem));
    EXPECT_EQ(a.m_strFormula, b.m_strFormula);
    EXPECT_EQ(a.m_bFormulaPercent, b.m_bFormulaPercent);
    EXPECT_EQ(LinkName(a, a.m_pFormulaItemX), LinkName(b, b.m_pFormulaItemX));
    EXPECT_EQ(a.m_nFormulaValueX, b.m_nFormulaValueX);
    EXPECT_EQ(LinkName(a, a.m_pFormulaItemY), LinkName(b, b.m_pFormulaItemY));
    EXPECT_EQ(a.m_nFormulaValueY, b.m_nFormulaValueY);

    // Quotations, then transactions, compare in list order. ASSERT_EQ on the sizes returns from
    // this function before the loop could index past the shorter list, while the caller goes on.
    const std::vector<CKurs> qa = a.GetQuotationListCopy();
    const std::vector<CKurs> qb = b.GetQuotationListCopy();
    ASSERT_EQ(qa.size(), qb.size());
    for (size_t i = 0; i < qa.size(); ++i) {
        // Each failure carries the entry's index.
        EXPECT_EQ(qa[i].m_date.GetDays(), qb[i].m_date.GetDays()) << i;
        EXPECT_EQ(qa[i].m_date.GetStatus(), qb[i].m_date.GetStatus()) << i;
        EXPECT_EQ(qa[i].m_dClose, qb[i].m_dClose) << i;
        EXPECT_EQ(qa[i].m_dOpen, qb[i].m_dOpen) << i;
        EXPECT_EQ(qa[i].m_dHigh, qb[i].m_dHigh) << i;
        EXPECT_EQ(qa[i].m_dLow, qb[i].m_dLow) << i;
        EXPECT_EQ(qa[i].m_dVolume, qb[i].m_dVolume) << i;
    }
    // Transaction dates, the until date included, compare by day value alone, without the status
    // checked for quotations.
    const std::vector<CTransaction> ta = a.GetTransactionListCopy();
    const std::vector<CTransaction> tb = b.GetTransactionListCopy();
    ASSERT_EQ(ta.size(), tb.size());
    for (size_t i = 0; i < ta.size(); ++i) {
        EXPECT_EQ(ta[i].m_nType, tb[i].m_nType) << i;
        EXPECT_EQ(ta[i].m_date.GetDays(), tb[i].m_date.GetDays()) << i;
        EXPECT_EQ(ta[i].m_dUnits, tb[i].m_dUnits) << i;
        EXPECT_EQ(ta[i].m_dQuotation, tb[i].m_dQuotation) << i;
        EXPECT_EQ(ta[i].m_dTaxes, tb[i].m_dTaxes) << i;
        EXPECT_EQ(ta[i].m_strNote, tb[i].m_strNote) << i;
        EXPECT_EQ(ta[i].m_nRecurrence, tb[i].m_nRecurrence) << i;
        EXPECT_EQ(ta[i].m_bUntil, tb[i].m_bUntil) << i;
        EXPECT_EQ(ta[i].m_dateUntil.GetDays(), tb[i].m_dateUntil.GetDays()) << i;
    }
}

}  // namespace tw::test
