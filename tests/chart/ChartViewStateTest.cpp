// The chart view without its window: the stored comparison settings and their dialog's form, interval
// marking, the cursor read-out, the quotation to display, zooming and following the list.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "chart/ChartViewState.h"
#include "chart/GraphViewSettings.h"
#include "chart/RecordingCanvas.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "support/ScratchFolder.h"

namespace {

using tw::DateTime;

TEST(GraphViewSettingsTest, StoredValuesRoundTripAndMissingOnesTakeTheirDefaults) {
    tw::test::ScratchFolder dir;
    tw::RegistryStore store(dir.File("registry.reg"));
    EXPECT_EQ(LoadGraphViewSettings(store), GraphViewSettings{});

    GraphViewSettings s;
    s.m_bBegin = 1;
    s.m_nBeginYear = s.m_nBeginMonth = s.m_nBeginDay = -1;  // a date the dialog could not represent
    s.m_bEnd = 1;
    s.m_nEndYear = 2021;
    s.m_nEndMonth = 2;
    s.m_nEndDay = 28;
    s.m_bGrid = 0;
    ASSERT_TRUE(SaveGraphViewSettings(store, s));
    EXPECT_EQ(LoadGraphViewSettings(store), s);
    const tw::RegPath key = tw::RegPath::Root().Child("GraphView");
    EXPECT_EQ(store.GetInt(key, "Beginb", 0), 1);
    EXPECT_EQ(store.GetInt(key, "BeginDay", 0), -1);
    EXPECT_EQ(store.GetInt(key, "EndMonth", 0), 2);
    EXPECT_EQ(store.GetInt(key, "bGrid", 1), 0);

    // The begin that is no date is no limit; the end day counts up to its last second.
    const chart::ComparisonFrame f = s.Frame();
    EXPECT_TRUE(f.begin);
    EXPECT_FALSE(f.beginDate.IsValid());
    EXPECT_EQ(f.endDate, DateTime(2021, 2, 28, 23, 59, 59));
    EXPECT_FALSE(f.grid);
}

TEST(GraphViewSettingsTest, LimitsFormEnablesPickersByTheirBoxesShowsNoDateAsTodayAndWritesInvalidDatesAsMinusOne) {
    GraphViewSettings s;
    s.m_bEnd = 1;
    s.m_nEndYear = 2020;
    s.m_nEndMonth = 2;
    s.m_nEndDay = 30;  // no such day
    CompGraphPropForm form(s, DateTime(2024, 6, 15, 12, 0, 0));
    EXPECT_FALSE(form.BeginDateEnabled());
    EXPECT_TRUE(form.EndDateEnabled());
    EXPECT_EQ(form.m_dateBegin, DateTime(1999, 1, 1));
    EXPECT_EQ(form.m_dateEnd, DateTime(2024, 6, 15)) << "shown as today, which OK keeps";
    form.m_dateEnd = DateTime::Invalid();
    form.m_bBegin = true;
    EXPECT_TRUE(form.BeginDateEnabled());
    form.m_dateBegin = DateTime(2010, 5, 17);
    form.m_bGrid = false;

    GraphViewSettings out;
    form.ApplyTo(out);
    EXPECT_EQ(out.m_bBegin, 1);
    EXPECT_EQ(out.m_nBeginYear, 2010);
    EXPECT_EQ(out.m_nBeginMonth, 5);
    EXPECT_EQ(out.m_nBeginDay, 17);
    EXPECT_EQ(out.m_nEndYear, -1);
    EXPECT_EQ(out.m_nEndMonth, -1);
    EXPECT_EQ(out.m_nEndDay, -1);
    EXPECT_EQ(out.m_bGrid, 0);
}

class ChartViewStateTest : public ::testing::Test {
protected:
    ChartViewStateTest() {
        doc.OnNewDocument();
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Share";
        // A quotation the chart cannot place comes first, so that points and list indexes differ by one.
        item->AddOrUpdateQuotation(CKurs(DateTime(2019, 12, 31), std::numeric_limits<double>::quiet_NaN()), false);
        for (int i = 0; i < 10; ++i)
            item->AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1).AddDays(i * 30), 10 + i), false);
        share = doc.AppendItem(std::move(item));
        auto other = std::make_unique<CSekuro>();
        other->m_strName = "Other";
        other->AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1), 5), false);
        other->AddOrUpdateQuotation(CKurs(DateTime(2020, 6, 1), 6), false);
        this->other = doc.AppendItem(std::move(other));
        Show({share});
    }

    tw::test::RecordingCanvas Show(const std::vector<ItemId>& items, ItemId focused = kNoItem) {
        state.OnUpdate(focused == kNoItem ? items.front() : focused, items);
        tw::test::RecordingCanvas canvas;
        readOut = state.Draw(canvas, chart::Rect{0, 0, 900, 400}, chart::ChartColors{}, DateTime(2024, 1, 1));
        return canvas;
    }
    int X(int point) const { return state.Points()[static_cast<size_t>(point)].x; }

    CSekuroDoc doc;
    ChartViewState state{doc};
    ItemId share = kNoItem;
    ItemId other = kNoItem;
    std::string readOut;  // the status text of the last drawing
};

TEST_F(ChartViewStateTest, DraggingEitherWayMarksTheSameIntervalAndMeasuresFromTheEarlierPoint) {
    ASSERT_EQ(state.Points().size(), 10u);
    state.ButtonDown(X(2));
    state.Drag(X(4));
    const ChartViewState::Feedback forward = state.ButtonUp(X(6));
    ASSERT_TRUE(forward.message.has_value());
    EXPECT_TRUE(state.IsValidInterval());

    state.ButtonDown(X(6));
    const ChartViewState::Feedback backward = state.ButtonUp(X(2));
    EXPECT_EQ(backward.message, forward.message);
    EXPECT_EQ(forward.message->rfind("[03/01/20 00:00 : 12.0000 ; 06/29/20 00:00 : 16.0000] = 3.9 Months: +33.33%", 0), 0u) << *forward.message;

    // Pressing and releasing on one point removes the shading and the statistics.
    const ChartViewState::Feedback click = state.ButtonDown(X(3));
    EXPECT_TRUE(click.repaint);
    EXPECT_EQ(click.message, std::string());
    EXPECT_FALSE(state.ButtonUp(X(3)).message.has_value());
    EXPECT_FALSE(state.HasMarkedInterval());
    EXPECT_FALSE(state.CanZoomIntoInterval());

    // Of two points in one column a click anchors on the later, the read-out takes the earlier.
    doc.GetItem(share)->AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1).AddDays(90).AddSeconds(20), 14), false);
    Show({share});
    ASSERT_EQ(X(3), X(4));
    state.ButtonDown(X(3));
    EXPECT_EQ(state.IntervalAnchor(), 4);
    state.Hover(X(3));
    EXPECT_EQ(state.CursorPoint(), 3);
}

TEST_F(ChartViewStateTest, CursorReadOutFollowsTheNearestPointAndLeavesWithTheMouse) {
    const ChartViewState::Feedback first = state.Hover(X(1) + 2);
    EXPECT_TRUE(first.repaint);
    EXPECT_EQ(first.message, "01/31/20  00:00 : 11.0000");
    EXPECT_FALSE(state.Hover(X(1) - 2).repaint) << "still the same point";
    // A move with the button held takes the cursor line away: the shading replaces it.
    state.Drag(X(4));
    EXPECT_FALSE(state.HasCursorMark());
    state.ButtonDown(X(0));
    state.ButtonUp(X(9));
    // With an interval marked the read-out keeps showing its statistics.
    EXPECT_EQ(state.Hover(X(5)).message.value_or("").substr(0, 1), "[");
    const ChartViewState::Feedback gone = state.Leave();
    EXPECT_TRUE(gone.repaint);
    EXPECT_EQ(gone.message, std::string());
    EXPECT_FALSE(state.HasCursorMark());

    // The item alone is drawn in its own view, with its points and transaction marks; compared, neither.
    CSekuro* item = doc.GetItem(share);
    item->m_bChartTransactions = 1;
    item->AddTransaction(CTransaction(CTransaction::kBuy, DateTime(2020, 3, 1), 1, 12, 0, 0, false, DateTime(), ""));
    EXPECT_EQ(Show({share}).Of(tw::test::RecordingCanvas::Kind::kEllipse).size(), 1u);
    EXPECT_EQ(state.Points().size(), 10u);
    EXPECT_TRUE(Show({share, other}).Of(tw::test::RecordingCanvas::Kind::kEllipse).empty());
    // A comparison has no points to read.
    EXPECT_FALSE(state.Hover(100).repaint);
    EXPECT_FALSE(state.ButtonDown(100).message.has_value());
}

TEST_F(ChartViewStateTest, DisplayQuotationsOpensTheCursorsOrTheAnchorsQuotationOrNone) {
    EXPECT_EQ(state.QuotationToDisplay(), -1);
    state.ButtonDown(X(4));
    state.ButtonUp(X(7));
    EXPECT_EQ(state.QuotationToDisplay(), 5) << "the anchor, one further in the list";
    state.Hover(X(8));
    EXPECT_EQ(state.QuotationToDisplay(), 9);

    // The quotation is the chart's item's, whichever row has the list's focus.
    Show({share}, other);
    EXPECT_EQ(state.ChartItem(), share);
    state.Hover(X(8));
    EXPECT_EQ(state.QuotationToDisplay(), 9);
    // Another item in the chart, not drawn yet: the points are still the old item's.
    state.OnUpdate(other, {other});
    state.ButtonDown(X(2));
    state.ButtonUp(X(5));
    EXPECT_EQ(state.QuotationToDisplay(), -1);
    Show({share, other});
    EXPECT_EQ(state.ChartItem(), kNoItem);
    EXPECT_EQ(state.QuotationToDisplay(), -1);

    // An update of the list or the document forgets the cursor: the read-out shows nothing, and none
    // opens, though a quotation now sits at the old cursor's point, one that came in before it.
    Show({share});
    state.Hover(X(8));
    ASSERT_EQ(state.QuotationToDisplay(), 9);
    doc.GetItem(share)->AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 15), 10.5), false);
    Show({share});
    EXPECT_EQ(readOut, "");
    EXPECT_FALSE(state.HasCursorMark());
    EXPECT_EQ(state.QuotationToDisplay(), -1);
}

TEST_F(ChartViewStateTest, ZoomingLimitsTheItemsChartAndZoomingOutSwitchesTheLimitsOff) {
    CSekuro* item = doc.GetItem(share);
    EXPECT_FALSE(state.CanZoomOut());
    state.ButtonDown(X(2));
    state.ButtonUp(X(5));
    ASSERT_TRUE(state.ZoomIntoInterval());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(item->m_bChartBegin);
    EXPECT_EQ(item->m_dateChartBegin, DateTime(2020, 1, 1).AddDays(60));
    EXPECT_TRUE(item->m_bChartEnd);
    EXPECT_EQ(item->m_dateChartEnd, DateTime(2020, 1, 1).AddDays(150));
    EXPECT_FALSE(state.HasMarkedInterval());

    Show({share});
    ASSERT_EQ(state.Points().size(), 4u);
    EXPECT_TRUE(state.CanZoomOut());
    // An interval from the first shown point keeps the begin limit where it was.
    item->m_dateChartBegin = DateTime(2020, 2, 15);
    Show({share});
    state.ButtonDown(X(0));
    state.ButtonUp(X(1));
    ASSERT_TRUE(state.ZoomIntoInterval());
    EXPECT_EQ(item->m_dateChartBegin, DateTime(2020, 2, 15));
    EXPECT_EQ(item->m_dateChartEnd, DateTime(2020, 1, 1).AddDays(90));

    ASSERT_TRUE(state.ZoomOut());
    EXPECT_FALSE(item->m_bChartBegin);
    EXPECT_FALSE(item->m_bChartEnd);
    EXPECT_EQ(item->m_dateChartBegin, DateTime(2020, 2, 15)) << "the dates stay";
    EXPECT_EQ(item->m_dateChartEnd, DateTime(2020, 1, 1).AddDays(90));
    // Either limit alone is one to zoom out of.
    for (int* limit : {&item->m_bChartBegin, &item->m_bChartEnd}) {
        *limit = 1;
        EXPECT_TRUE(state.CanZoomOut());
        *limit = 0;
    }

    // An interval up to the last point leaves the end open, so that new quotations appear.
    Show({share});
    state.ButtonDown(X(6));
    state.ButtonUp(X(9));
    ASSERT_TRUE(state.ZoomIntoInterval());
    EXPECT_TRUE(item->m_bChartBegin);
    EXPECT_FALSE(item->m_bChartEnd);
    item->AddOrUpdateQuotation(CKurs(DateTime(2021, 1, 1), 30), false);
    Show({share});
    ASSERT_EQ(state.Points().size(), 5u);
    EXPECT_EQ(state.Points().back().value, 30);

    Show({share, other});
    EXPECT_FALSE(state.CanZoomOut());
    EXPECT_FALSE(state.ZoomOut());
}

TEST_F(ChartViewStateTest, AnIntervalBelongsToTheFocusedItemAndTheFocusedItemIsAlwaysInTheChart) {
    state.ButtonDown(X(1));
    state.ButtonUp(X(3));
    Show({share});
    EXPECT_TRUE(state.HasMarkedInterval()) << "a refresh of the same item keeps the interval";
    Show({share, other}, other);
    EXPECT_FALSE(state.HasMarkedInterval());
    EXPECT_TRUE(state.IsItemInChart(share));
    Show({share}, other);
    EXPECT_TRUE(state.IsItemInChart(other)) << "focused, though not shown";
    EXPECT_FALSE(state.IsItemInChart(kNoItem));
}

}  // namespace
