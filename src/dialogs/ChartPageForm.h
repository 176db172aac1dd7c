// The item sheet's "Chart" page without its window: the item's chart settings, which controls the kind
// of item allows, and the choice of the chart colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/ItemProperties.h"

// The colour dialog, behind an interface so that tests answer it in place of a person. Colours are
// 0x00BBGGRR.
class IColorChooser {
public:
    virtual ~IColorChooser() = default;
    // The standard colour dialog, starting from `initial`, with the 16 custom colours given; nothing after
    // Cancel.
    virtual std::optional<uint32_t> ChooseColor(uint32_t initial, const std::array<uint32_t, 16>& customColors) = 0;
};

class ChartPageForm {
public:
    // Until the launcher fills it: no check box set, no radio button chosen (-1), both dates 0.
    ChartPageForm();

    // The values the page edits; the launcher fills them from the item and takes them back after OK.
    ItemChartBlock chart;
    // The kind of the edited item.
    bool cashAccountItem = false;
    bool investmentHistoryItem = false;

    // The page is shown for the first time: the options flag is set, and it goes back with the values.
    void Init() { chart.m_bChartOptions = 1; }

    bool BeginDateEnabled() const { return chart.m_bChartBegin != 0; }
    bool EndDateEnabled() const { return chart.m_bChartEnd != 0; }
    bool GridEnabled() const { return chart.m_bChartOptions != 0; }
    // The cash account draws its balance alone: no percent values and no value marks.
    bool AxesEnabled() const { return !cashAccountItem; }
    bool GraphicValuesEnabled() const { return !cashAccountItem; }
    // Break-even line and transaction marks belong to an investment.
    bool InvestmentInfoEnabled() const { return !cashAccountItem && !investmentHistoryItem; }

    // "Chart color:": the colour dialog starts from the chart colour, with that colour as its first custom
    // colour and the other fifteen white; OK makes its choice the chart colour. True when it changed.
    bool ChooseColor(IColorChooser& chooser);

    tw::DateTime GetBeginDate() const { return chart.m_dateChartBegin; }
    tw::DateTime GetEndDate() const { return chart.m_dateChartEnd; }
};
