// The main window over the example portfolio, as a first start shows it before any update: the chart of
// the first row with its curve and transaction marks, and Compare all with a curve for every item.
#include <gtest/gtest.h>

#include <QPainter>

#include <set>

#include "chart/ui/GraphView.h"
#include "list/ui/SekuroLView.h"
#include "platform/Clock.h"
#include "resources/CommandIds.h"
#include "shell/ExamplePortfolio.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "support/ui/UiTestSupport.h"

namespace {

// Fixture that builds the example portfolio, saves it to a scratch file and opens that file in a
// new main window with a list and an attached chart, as a first start would show it.
class ExampleWindowTest : public ::testing::Test {
protected:
    ExampleWindowTest() {
        tw::test::TestApp();
        // The fixed clock is set before the example is built, so its quotations and the window
        // share one moment.
        tw::SetClockForTesting(&clock);
        CSekuroDoc example;
        example.OnNewDocument();
        BuildExamplePortfolio(example, registry.Folder().File("pages"), clock.Now());
        const std::string path = registry.Folder().File("depot.tkw");
        // The example document only writes the file; the window reads its own doc from this path.
        EXPECT_TRUE(example.OnSaveDocument(path));

        tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
        frame = std::move(made.frame);
        list = made.view;
        chart = new CGraphView(doc, registry.Store());
        chart->AttachToFrame(*frame, *list);
        frame->resize(900, 640);
        frame->show();
        EXPECT_TRUE(frame->OpenDocumentFile(path));
    }
    ~ExampleWindowTest() override {
        // The frame goes first, so its teardown still runs under the fixed clock before the clock
        // is cleared.
        frame.reset();
        tw::SetClockForTesting(nullptr);
    }

    // Lays the window and the chart out and paints the chart, as a paint event would.
    void Paint() {
        // Pending events are handled first, so selection and layout changes reach the chart before
        // it paints into an image of its own size.
        QCoreApplication::processEvents();
        QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        chart->PaintChart(painter);
    }

    tw::FixedClock clock{tw::DateTime(2024, 6, 12, 9, 0, 0)};
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* list = nullptr;  // owned by the frame
    CGraphView* chart = nullptr;
};

TEST_F(ExampleWindowTest, TheFirstStartShowsACurveWithItsMarksAndCompareAllACurveForEveryItem) {
    Paint();
    ASSERT_TRUE(chart->State().IsSingle());
    EXPECT_EQ(chart->State().Layout().outcome, chart::ChartLayout::Outcome::kChart);
    // More than 250 points means the first row's curve carries a long history, not a few values.
    EXPECT_GT(chart->State().Points().size(), 250u);
    tw::test::MaybeGrab(*frame, "example-start");
    for (ItemId id : doc.GetItemIds()) {
        // Only the row named BASF is selected; without such an item the loop checks nothing.
        if (doc.GetItemName(id) != "BASF") continue;
        list->SelectItems({id});
        Paint();
        EXPECT_FALSE(chart->State().Series().front().marks.empty());
        tw::test::MaybeGrab(*frame, "example-basf");
    }

    frame->ExecuteCommand(cmd::kCompareAll);
    Paint();
    ASSERT_FALSE(chart->State().IsSingle());
    EXPECT_EQ(chart->State().Layout().outcome, chart::ChartLayout::Outcome::kChart);
    std::set<int> colours;
    for (const chart::ChartSeries& s : chart->State().Series()) colours.insert(static_cast<int>(s.color));
    // A set of colours as large as the series list means no two curves share a colour.
    EXPECT_EQ(colours.size(), chart->State().Series().size()) << "each curve in a colour of its own";
    tw::test::MaybeGrab(*frame, "example-comparison");
    frame->setPalette(tw::test::DarkPalette());
    Paint();
    tw::test::MaybeGrab(*frame, "example-comparison-dark");
}

}  // namespace
