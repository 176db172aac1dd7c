/*
 * Sets the chart page's empty start state and runs the colour dialog, keeping only the low 24 bits
 * of its answer.
 */
#include "dialogs/ChartPageForm.h"

ChartPageForm::ChartPageForm(ItemSheetForm& sheet) : ItemPageForm(sheet) {
    chart.m_bChartOptions = 0;
    chart.m_bChartGrid = 0;
    chart.m_nChartValues = -1;
    chart.m_nChartAxes = -1;
    chart.m_dateChartBegin = tw::DateTime(0.0);
    chart.m_dateChartEnd = tw::DateTime(0.0);
    chart.m_bChartBegin = 0;
    chart.m_bChartEnd = 0;
    chart.m_bChartBreakEven = 0;
    chart.m_bChartTransactions = 0;
}

bool ChartPageForm::ChooseColor(IColorChooser& chooser) {
    const auto current = static_cast<uint32_t>(chart.m_colorChart);
    std::array<uint32_t, 16> custom;
    // The other fifteen custom slots stay white; the first holds the current colour.
    custom.fill(0xFFFFFFFFu);
    custom[0] = current;
    const std::optional<uint32_t> chosen = chooser.ChooseColor(current, custom);
    if (!chosen) return false;
    // The top byte is dropped, so 0xFF123456 comes back as 0x00123456.
    chart.m_colorChart = static_cast<int>(*chosen & 0x00FFFFFFu);
    return true;
}
