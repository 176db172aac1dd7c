// The item sheet's "Chart" page without its window: the item's chart settings, which controls the kind
// of item allows, and the choice of the chart colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dialogs/ItemSheet.h"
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

class ChartPageForm : public ItemPageForm {
public:
    static constexpr PageId kId = PageId::kChart;

    // Until the sheet fills it: no check box set, no radio button chosen (-1), both dates 0.
    explicit ChartPageForm(ItemSheetForm& sheet);

    PageId Id() const override { return kId; }
    void Fill(const ItemSheetValues& values) override { chart = values.properties.chart; }
    // The options flag is set, and it goes back with the values.
    void OnFirstShow() override { chart.m_bChartOptions = 1; }
    void WriteBack(ItemSheetValues& values) const override { values.properties.chart = chart; }

    // The values the page edits.
    ItemChartBlock chart;

    bool BeginDateEnabled() const { return chart.m_bChartBegin != 0; }
    bool EndDateEnabled() const { return chart.m_bChartEnd != 0; }
    bool GridEnabled() const { return chart.m_bChartOptions != 0; }
    // The cash account draws its balance alone: no percent values and no value marks.
    bool AxesEnabled() const { return Sheet().Kind() != ItemKind::kCashAccount; }
    bool GraphicValuesEnabled() const { return Sheet().Kind() != ItemKind::kCashAccount; }
    // Break-even line and transaction marks belong to an investment.
    bool InvestmentInfoEnabled() const { return Sheet().Kind() == ItemKind::kOrdinary; }

    // "Chart color:": the colour dialog starts from the chart colour, with that colour as its first custom
    // colour and the other fifteen white; OK makes its choice the chart colour. True when it changed.
    bool ChooseColor(IColorChooser& chooser);

    tw::DateTime GetBeginDate() const { return chart.m_dateChartBegin; }
    tw::DateTime GetEndDate() const { return chart.m_dateChartEnd; }
};
