// The example portfolio of a first start: without any update its chart has curves and transaction marks,
// and a comparison of its items has a common year in which each curve can be told from the others.
#include <gtest/gtest.h>

#include <set>

#include "chart/ChartLayout.h"
#include "chart/RecordingCanvas.h"
#include "model/SekuroDoc.h"
#include "shell/ExamplePortfolio.h"

namespace {

using tw::DateTime;

TEST(ExamplePortfolio, ShowsAYearOfCurvesWithMarksAndAComparisonInColoursOfTheirOwn) {
    const DateTime now(2024, 6, 12, 9, 0, 0);  // a Wednesday
    CSekuroDoc doc;
    doc.OnNewDocument();
    BuildExamplePortfolio(doc, "/opt/tickwise/examples", now);

    std::vector<chart::ChartSeries> securities;
    std::set<int> colours;
    for (ItemId id : doc.GetItemIds()) {
        const CSekuro& item = *doc.GetItem(id);
        colours.insert(item.m_colorChart);
        if (!item.IsOrdinary()) continue;
        SCOPED_TRACE(item.m_strName);
        EXPECT_EQ(item.m_serverSettings.URL.rfind("file:///opt/tickwise/examples/", 0), 0u);
        securities.push_back(chart::MakeChartSeries(item, true));
        const std::vector<chart::ChartQuote>& q = securities.back().quotes;
        ASSERT_GT(q.size(), 250u);
        // A year of weekdays, all before the first update, which carries on from the last one.
        EXPECT_GE(now.DaysSince(q.front().date), 365);
        EXPECT_LT(q.back().date, now);
        EXPECT_LT(now.DaysSince(q.back().date), 4);
        for (const chart::ChartQuote& k : q) EXPECT_TRUE(k.date.GetDayOfWeek() != 1 && k.date.GetDayOfWeek() != 7);
    }
    ASSERT_EQ(securities.size(), 3u);
    EXPECT_EQ(colours.size(), static_cast<size_t>(doc.GetItemCount())) << "every item in a colour of its own";

    // The shares show when they were bought, paid a dividend and sold.
    std::set<int> kinds;
    for (const chart::ChartSeries& s : securities)
        for (const chart::ChartMark& m : s.marks) kinds.insert(m.type);
    EXPECT_EQ(kinds, (std::set<int>{CTransaction::kBuy, CTransaction::kSell, CTransaction::kDividend}));
    EXPECT_GT(doc.GetItem(doc.FindInvestmentHistoryItem())->GetQuotationListCopy().size(), 200u);
    EXPECT_FALSE(doc.IsModified());

    tw::test::RecordingCanvas canvas;
    chart::ChartLayout layout;
    chart::ChartRequest request;
    request.series = securities;
    request.area = {0, 0, 900, 300};
    request.now = now;
    chart::DrawChart(request, canvas, layout);
    ASSERT_EQ(layout.outcome, chart::ChartLayout::Outcome::kChart);
    std::set<chart::Color> drawn;
    for (const auto& c : canvas.Of(tw::test::RecordingCanvas::Kind::kPolyline)) drawn.insert(c.pen.color);
    for (const chart::ChartSeries& s : securities) EXPECT_EQ(drawn.count(s.color), 1u) << s.name;
}

}  // namespace
