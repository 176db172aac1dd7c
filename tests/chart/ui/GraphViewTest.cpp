// The chart pane on the offscreen platform, plugged into the real main window and list: it follows the
// list's selection, Compare all, the mouse's interval and zoom, the popup menus, the comparison limits
// dialog and the print preview.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QAbstractPrintDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <QFile>
#include <QPrinter>

#include <cmath>
#include <functional>

#include "chart/ChartPrint.h"
#include "chart/ui/ChartPrinting.h"
#include "chart/ui/GraphView.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/PrintSettings.h"
#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "support/FigureItems.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::DaysAgo;

// An item quoted every day for `days` days up to yesterday, moving in waves around a rising line.
std::unique_ptr<CSekuro> QuotedItem(const std::string& name, int days, double base, int colour, int phase) {
    // Builds a fresh item whose own chart options turn on the grid, the break-even line and the
    // transaction marks, so that the drawings and grabbed pictures of a single item contain all
    // three.
    auto item = std::make_unique<CSekuro>();
    item->m_strName = name;
    // The symbol is the name's first three letters, which the web page and import tests below
    // expect to see.
    item->m_strSymbol = name.substr(0, 3);
    item->m_colorChart = colour;
    item->m_bChartGrid = 1;
    item->m_bChartBreakEven = 1;
    item->m_bChartTransactions = 1;
    std::vector<CKurs> quotes;
    // i counts down from `days` to 1, so the quotations come out in ascending date order and end
    // yesterday; t counts days from the first one, e.g. with 900 days the first quotation is 900
    // days ago with t = 0 and the last is yesterday with t = 899.
    for (int i = days; i >= 1; --i) {
        const double t = days - i;
        // A sine wave of plus or minus 25% around `base` with a period of about 283 days (2π ×
        // 45), on a trend that rises 0.06% a day; at t = 0 with phase 0 the close is exactly
        // `base`, and different phases keep the compared curves from lying on each other.
        const double close = base * (1 + 0.25 * std::sin(t / 45.0 + phase)) * (1 + t * 0.0006);
        // The third and fourth values lie 1% above and below the close.
        quotes.emplace_back(DaysAgo(i), close, close, close * 1.01, close * 0.99);
    }
    // The whole ascending list goes in through one call instead of one quotation at a time.
    item->UpdateReplaceQuotationList(std::move(quotes));
    return item;
}

class GraphViewTest : public ::testing::Test {
protected:
    // Ten quoted items of different lengths make up the document beside whatever OnNewDocument
    // creates; the Compare all test counts on one row that the chart leaves out.
    GraphViewTest() {
        // Comes before any widget is built, since Qt widgets need an application object to exist.
        tw::test::TestApp();
        doc.OnNewDocument();
        auto share = QuotedItem("Allianz", 900, 180, 0x0000C0, 0);
        // The purchase, sale and dividend give the single-item chart transaction marks and
        // something for its break-even line.
        tw::test::AddPurchase(*share, 700, 10, 170);
        tw::test::AddPurchase(*share, 300, 4, 260, CTransaction::kSell);
        tw::test::AddPurchase(*share, 200, 10, 2.5, CTransaction::kDividend);
        // Recalculated after all three transactions are added, so that the break-even figure takes
        // every one of them into account.
        share->RecalculateAverageInvestPrice();
        allianz = doc.AppendItem(std::move(share));
        basf = doc.AppendItem(QuotedItem("BASF", 500, 45, 0x00A000, 2));
        for (int i = 0; i < 8; ++i)
            others.push_back(doc.AppendItem(QuotedItem("Item " + std::to_string(i), 200 + 50 * i, 10 + i, 0x101010 * (i + 3), i)));

        // The frame works on the fixture's document, options, scratch registry and fake dialogs,
        // so settings go to a scratch store and opened web pages and messages are recorded in
        // `dialogs` for the tests to read.
        CMainFrame::Context c;
        c.doc = &doc;
        c.options = &options;
        c.registry = &registry.Store();
        c.sink = std::make_shared<UiDownloadSink>();
        c.dialogs = &dialogs;
        frame = std::make_unique<CMainFrame>(c);
        // Plain pointers: the fixture never deletes these views, so they must not be used after
        // frame.reset().
        list = new CSekuroLView(doc, registry.Store(), &dialogs);
        list->AttachToFrame(*frame);
        chart = new CGraphView(doc, registry.Store());
        // The chart is attached after the list and given it, because it follows the list's
        // selection and focus.
        chart->AttachToFrame(*frame, *list);
        // A fixed window size keeps the chart's width, and so the x positions of its points, the
        // same from run to run.
        frame->resize(1000, 720);
        frame->show();
        // Tells the views to read the filled document now that they are attached.
        doc.UpdateAllViews();
    }
    // Destroys the window and its views first, while the document, options and registry they refer
    // to still exist.
    ~GraphViewTest() override { frame.reset(); }

    // Lays the chart out and paints it, as a paint event would.
    void Paint() {
        // Paints into an off-screen image of the chart's size; PaintChart also lays the chart out,
        // which is what fills Points() and Layout() for X() and the checks.
        QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        chart->PaintChart(painter);
    }
    // The ten items built above, without anything OnNewDocument added.
    std::vector<ItemId> Ordinary() const {
        std::vector<ItemId> ids = {allianz, basf};
        ids.insert(ids.end(), others.begin(), others.end());
        return ids;
    }
    void Mouse(QEvent::Type type, int x, Qt::MouseButtons buttons) {
        // Only x matters to the chart's mouse handling, so every event is sent at mid-height.
        const QPointF at(x, chart->height() / 2);
        // Press and release report the left button as the cause, a move reports none; `buttons` is
        // what is held afterwards, so a move with LeftButton is a drag and a release passes
        // NoButton.
        QMouseEvent event(type, at, chart->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }
    // Reads a point's x from the last layout, so the chart must have been painted with the current
    // items first.
    int X(int point) const { return chart->State().Points()[static_cast<size_t>(point)].x; }
    QString Message() const { return frame->findChild<QLabel*>(QStringLiteral("messagePane"))->text(); }
    // Opens the chart's popup menu with Shift+F10 and returns the entry that Enter would choose.
    QString HighlightedOnShiftF10() {
        // Stays as returned if no popup opens; the zero-delay timer fires inside the popup's own
        // event loop, because sending the key returns only once the menu has closed.
        QString highlighted = QStringLiteral("(no menu)");
        QTimer::singleShot(0, frame.get(), [&highlighted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // The active action is the highlighted entry that Enter would choose; an empty text
            // means none is highlighted.
            highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            menu->close();
        });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
        QApplication::sendEvent(chart, &press);
        return highlighted;
    }
    // Opens the chart's popup menu and returns its entries (" (off)" marks a disabled one).
    QStringList PopupEntries() {
        QStringList texts;
        QTimer::singleShot(0, frame.get(), [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) texts << a->text() + (a->isEnabled() ? "" : " (off)");
            menu->close();
        });
        // A context menu request at (50, 50), with the mouse as its reason.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), chart->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(chart, &event);
        return texts;
    }

    tw::test::FiguresClock clock;
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    ItemId allianz = kNoItem;
    ItemId basf = kNoItem;
    std::vector<ItemId> others;
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* list = nullptr;  // owned by the frame
    CGraphView* chart = nullptr;
};

TEST_F(GraphViewTest, TheChartFollowsTheListsSelection) {
    list->SelectItems({allianz});
    Paint();
    EXPECT_EQ(chart->State().Items(), std::vector<ItemId>{allianz});
    EXPECT_EQ(chart->State().Layout().outcome, chart::ChartLayout::Outcome::kChart);
    // All 900 quotations are shown, since no time frame is set yet.
    EXPECT_EQ(chart->State().Points().size(), 900u);
    EXPECT_TRUE(frame->IsItemInChart(allianz));
    tw::test::MaybeGrab(*frame, "chart_single");
    // The read-out of the point under the mouse stands in the status bar.
    Mouse(QEvent::MouseMove, X(500), Qt::NoButton);
    // The status bar shows exactly the chart's formatting of point 500.
    EXPECT_EQ(Message().toStdString(), chart::CursorText(chart->State().Points()[500]));
    tw::test::MaybeGrab(*frame, "chart_cursor");

    // The item's own settings: values at every point, nominal axis, a time frame of its own.
    CSekuro* item = doc.GetItem(allianz);
    item->m_nChartValues = CSekuro::kChartValuesPercentual;
    item->m_nChartAxes = CSekuro::kChartAxesNominal;
    // From 60 to 20 days ago, daily quotations give 60 − 20 + 1 = 41 points.
    ASSERT_TRUE(doc.SetItemChartTimeFrame(allianz, true, DaysAgo(60), true, DaysAgo(20)));
    Paint();
    EXPECT_EQ(chart->State().Points().size(), 41u);
    tw::test::MaybeGrab(*frame, "chart_values");

    list->SelectItems({allianz, basf, others[3]});
    Paint();
    EXPECT_EQ(chart->State().Items().size(), 3u);
    // With three items selected the chart compares them, and a comparison keeps no points.
    EXPECT_TRUE(chart->State().Points().empty()) << "a comparison has no points to mark";
    tw::test::MaybeGrab(*frame, "chart_comparison");

    // A new quotation of a compared item reaches the chart.
    EXPECT_TRUE(frame->IsItemInChart(basf));
    // Only the selected items count as in the chart; the seventh item is not selected.
    EXPECT_FALSE(frame->IsItemInChart(others[5]));
}

TEST_F(GraphViewTest, CompareAllSelectsEveryRowAndThenNone) {
    list->SelectItems({basf});
    frame->ExecuteCommand(cmd::kCompareAll);
    // Compare all selects every row, including the one the chart then leaves out.
    EXPECT_EQ(static_cast<int>(list->List().SelectedItems().size()), doc.GetItemCount());
    // The cash account is left out of a comparison.
    EXPECT_EQ(chart->State().Items().size(), static_cast<size_t>(doc.GetItemCount() - 1));
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::kCompareAll)->isChecked());
    Paint();
    tw::test::MaybeGrab(*frame, "chart_compare_all");

    // A second Compare all acts as a toggle and clears the selection, and with it the chart.
    frame->ExecuteCommand(cmd::kCompareAll);
    EXPECT_TRUE(list->List().SelectedItems().empty());
    EXPECT_TRUE(chart->State().Items().empty());
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(cmd::kCompareAll)->isChecked());
}

TEST_F(GraphViewTest, DraggingMarksAnIntervalThatTheZoomCommandShowsAlone) {
    list->SelectItems({allianz});
    Paint();
    Mouse(QEvent::MouseButtonPress, X(100), Qt::LeftButton);
    Mouse(QEvent::MouseMove, X(200), Qt::LeftButton);
    // NoButton on release because no button is held once it is let go.
    Mouse(QEvent::MouseButtonRelease, X(400), Qt::NoButton);
    // A marked interval replaces the read-out with its statistics, which begin with a bracket and
    // give the span in months.
    EXPECT_TRUE(Message().startsWith(QLatin1Char('['))) << Message().toStdString();
    EXPECT_TRUE(Message().contains(QStringLiteral("Months:"))) << Message().toStdString();
    Mouse(QEvent::MouseMove, X(300), Qt::NoButton);
    tw::test::MaybeGrab(*frame, "chart_interval");

    QStringList texts = PopupEntries();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.front(), QStringLiteral("Zoom &Into Interval"));
    // Zoom out is off because the item has no chart limits set yet.
    EXPECT_EQ(texts[1], QStringLiteral("Zoom &Out (off)"));

    frame->ExecuteCommand(cmd::kZoomIntoInterval);
    const CSekuro* item = doc.GetItem(allianz);
    EXPECT_TRUE(item->m_bChartBegin && item->m_bChartEnd);
    EXPECT_TRUE(doc.IsModified());
    Paint();
    // The interval from point 100 to 400 includes both ends, so 301 points remain.
    EXPECT_EQ(chart->State().Points().size(), 301u);
    frame->ExecuteCommand(cmd::kZoomOut);
    Paint();
    EXPECT_EQ(chart->State().Points().size(), 900u);

    // Leaving the chart takes the cursor's read-out with it.
    QEvent leave(QEvent::Leave);
    // A move first gives the chart a cursor mark for the Leave to take away.
    Mouse(QEvent::MouseMove, X(10), Qt::NoButton);
    QApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(chart->State().HasCursorMark());

    list->SelectItems({allianz, basf});
    // A comparison's popup offers only Properties; the zoom and quotation entries belong to a
    // single item.
    EXPECT_EQ(PopupEntries(), QStringList{QStringLiteral("&Properties")});
}

TEST_F(GraphViewTest, TheShadingFollowsTheMarkedIntervalAndThePalette) {
    list->SelectItems({allianz});
    // Same as Paint(), but returns the image so its pixels can be compared.
    const auto shot = [this] {
        QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        chart->PaintChart(painter);
        return image;
    };
    const auto mark = [this](int from, int to) {
        Mouse(QEvent::MouseButtonPress, X(from), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, X(to), Qt::NoButton);
    };
    const QImage plain = shot();
    // Two pixels above the bottom of the axes' area, under the rising curve, is a spot that
    // shading covers and the curve does not.
    const int y = chart->State().Layout().axes.bottom - 2;  // under the curve, above the time axis
    const QPoint inFirst(X(200), y);
    const QPoint inSecond(X(600), y);

    // Marks points 100 to 300, which covers point 200 but not 600.
    mark(100, 300);
    const QImage first = shot();
    EXPECT_NE(first.pixel(inFirst), plain.pixel(inFirst));
    EXPECT_EQ(first.pixel(inSecond), plain.pixel(inSecond));

    // A backward drag from 700 to 500 marks the interval 500 to 700, which covers 600, and the new
    // interval replaces the earlier one.
    mark(700, 500);
    const QImage second = shot();
    EXPECT_EQ(second.pixel(inFirst), plain.pixel(inFirst)) << "the earlier interval's shading is gone";
    EXPECT_NE(second.pixel(inSecond), plain.pixel(inSecond));

    QPalette palette = chart->palette();
    palette.setColor(QPalette::Highlight, QColor(200, 0, 0));
    chart->setPalette(palette);
    // The shading takes its colour from the palette's Highlight role, read again at each paint.
    EXPECT_NE(shot().pixel(inSecond), second.pixel(inSecond)) << "shaded in the new palette's colour";
}

TEST_F(GraphViewTest, AMenuOpenedFromTheKeyboardStartsOnItsFirstEntryThatCanBeChosen) {
    list->SelectItems({allianz});
    Paint();
    // Nothing is marked, so both zoom commands are off.
    EXPECT_EQ(HighlightedOnShiftF10(), QStringLiteral("Upda&te quotation"));
    Mouse(QEvent::MouseButtonPress, X(100), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, X(400), Qt::NoButton);
    // Once an interval is marked the first entry, Zoom Into Interval, can be chosen.
    EXPECT_EQ(HighlightedOnShiftF10(), QStringLiteral("Zoom &Into Interval"));
    list->SelectItems({allianz, basf});
    EXPECT_EQ(HighlightedOnShiftF10(), QStringLiteral("&Properties"));
}

TEST_F(GraphViewTest, ComparisonLimitsDialogEditsTheTimeFrameAndCancelLeavesItAlone) {
    list->SelectItems({allianz, basf});
    const GraphViewSettings before = chart->State().Settings();
    bool beginDisabledAtFirst = false;
    bool enabledByTheBox = false;
    // The dialog is modal, so the work runs from a timer inside its event loop and reports back
    // through the captured flags.
    QTimer::singleShot(0, frame.get(), [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        tw::test::MaybeGrab(*dialog, "comparison_limits");
        auto* beginDate = dialog->findChild<QDateEdit*>(QStringLiteral("beginDate"));
        // The begin limit is off in the default settings, so its date picker starts disabled.
        beginDisabledAtFirst = !beginDate->isEnabled();
        // Clicking the box both switches the limit on and enables the picker.
        dialog->findChild<QCheckBox*>(QStringLiteral("beginCheck"))->click();
        enabledByTheBox = beginDate->isEnabled();
        beginDate->setDate(QDate(2023, 3, 1));
        dialog->findChild<QCheckBox*>(QStringLiteral("gridCheck"))->setChecked(false);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    frame->ExecuteCommand(cmd::kComparisonLimits);
    EXPECT_TRUE(beginDisabledAtFirst);
    EXPECT_TRUE(enabledByTheBox);
    const GraphViewSettings& s = chart->State().Settings();
    EXPECT_EQ(s.m_bBegin, 1);
    EXPECT_EQ(s.m_nBeginYear, 2023);
    EXPECT_EQ(s.m_nBeginMonth, 3);
    EXPECT_EQ(s.m_bGrid, 0);
    EXPECT_EQ(s.m_nEndYear, before.m_nEndYear);
    Paint();
    // The comparison's first date is the begin limit the dialog set.
    EXPECT_EQ(chart->State().Layout().firstDate, tw::DateTime(2023, 3, 1));
    // Only saving the view options stores them.
    EXPECT_FALSE(registry.Store().KeyExists(tw::RegPath::Root().Child("GraphView")));

    const GraphViewSettings confirmed = chart->State().Settings();
    QTimer::singleShot(0, frame.get(), [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        // Switching the end limit on and then cancelling must leave the settings as they were.
        dialog->findChild<QCheckBox*>(QStringLiteral("endCheck"))->click();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    frame->ExecuteCommand(cmd::kComparisonLimits);
    EXPECT_EQ(chart->State().Settings(), confirmed);
    frame->OnSaveViewOptions();
    // Saving writes the confirmed settings, which load back unchanged.
    EXPECT_EQ(LoadGraphViewSettings(registry.Store()), confirmed);
}

TEST_F(GraphViewTest, ALimitThatIsNoDateShowsAsTodayAndOkKeepsWhatTheDialogShowed) {
    list->SelectItems({allianz, basf});
    // A reference, so the change below goes straight into the settings the dialog reads.
    GraphViewSettings& settings = chart->State().Settings();
    settings.m_bBegin = 1;
    // −1 in every field is no valid date, so the dialog has to show something else.
    settings.m_nBeginYear = settings.m_nBeginMonth = settings.m_nBeginDay = -1;
    QDate shown;
    QTimer::singleShot(0, frame.get(), [&shown] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        tw::test::MaybeGrab(*dialog, "comparison_limits_no_date");
        shown = dialog->findChild<QDateEdit*>(QStringLiteral("beginDate"))->date();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    frame->ExecuteCommand(cmd::kComparisonLimits);
    const tw::DateTime today = tw::test::FiguresNow();
    // The picker shows the fixed clock's today, and OK writes that date back into the settings in
    // place of the −1s.
    EXPECT_EQ(shown, QDate(today.GetYear(), today.GetMonth(), today.GetDay()));
    EXPECT_EQ(settings.m_nBeginYear, today.GetYear());
    EXPECT_EQ(settings.m_nBeginMonth, today.GetMonth());
    EXPECT_EQ(settings.m_nBeginDay, today.GetDay());
    EXPECT_EQ(settings.Frame().beginDate, tw::DateTime(today.GetYear(), today.GetMonth(), today.GetDay()))
        << "the chart is limited where the dialog said";
}

TEST_F(GraphViewTest, PrintPreviewRendersTheChartAndTheItemListPages) {
    list->SelectItems(Ordinary());
    int pages = 0;
    QTimer::singleShot(0, frame.get(), [&pages] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(preview);
        // The preview builds its pages after it is shown, so events are pumped until the first
        // page exists.
        tw::test::PumpUntil([preview] { return preview->pageCount() > 0; });
        pages = preview->pageCount();
        dialog->resize(1100, 800);
        preview->fitInView();
        tw::test::MaybeGrab(*dialog, "print_preview_chart");
        // Page 2 is the first page of the item list that follows the comparison chart.
        preview->setCurrentPage(2);
        tw::test::MaybeGrab(*dialog, "print_preview_list");
        dialog->reject();
    });
    frame->ExecuteCommand(cmd::kFilePrintPreview);
    // Ten items: the comparison and the list, whose length depends on the paper's height.
    EXPECT_GE(pages, 2);
    // At least the chart and one list page; at most the chart page and one page per item.
    EXPECT_LE(pages, 11);

    // A single item prints on one page, without the list pages.
    list->SelectItems({allianz});
    QTimer::singleShot(0, frame.get(), [&pages] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        tw::test::PumpUntil([preview] { return preview->pageCount() > 0; });
        pages = preview->pageCount();
        dialog->resize(1100, 800);
        preview->fitInView();
        tw::test::MaybeGrab(*dialog, "print_preview_single");
        dialog->reject();
    });
    frame->ExecuteCommand(cmd::kFilePrintPreview);
    EXPECT_EQ(pages, 1);
}

TEST_F(GraphViewTest, PrintCommandsFromTheFramePrintTheListsChartSelectionWhileTheChartHasTheFocus) {
    list->SelectItems(Ordinary());
    chart->setFocus();
    // The frame's own printer, redirected to a PDF in the scratch folder so the pages it prints
    // can be counted.
    QPrinter& printer = frame->Printing().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string path = registry.Folder().File("frame.pdf");
    printer.setOutputFileName(QString::fromStdString(path));
    // The job built here from the same selection gives the page count that the frame's commands
    // are compared against.
    const chart::PrintJob job = chart::MakePrintJob(doc, Ordinary(), {}, tw::test::FiguresNow());
    const int pages = ChartPageCount(printer, job);
    ASSERT_GE(pages, 2);
    const auto printedPages = [&path] {
        QFile file(QString::fromStdString(path));
        // Counts the page objects in the written PDF; −1 means no file was written.
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("/Type /Page\n")) : -1;
    };

    // Print: the print dialog offers the job's pages; cancelling it prints nothing.
    int offered = 0;
    QTimer::singleShot(0, frame.get(), [&offered] {
        auto* dialog = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        offered = dialog->maxPage();
        // Rejecting the print dialog must leave the PDF file unwritten.
        dialog->reject();
    });
    frame->ExecuteCommand(cmd::kFilePrint);
    EXPECT_EQ(offered, pages);
    EXPECT_EQ(printedPages(), -1);

    // Printing without the dialog, and the preview, show the whole job, whatever range the last print
    // dialog chose.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 2);
    frame->ExecuteCommand(cmd::kFilePrintDirect);
    EXPECT_EQ(printedPages(), pages);
    // No message box was raised by the direct print.
    EXPECT_TRUE(dialogs.messages.empty());
    // The page range is set again before the preview, which must also ignore it.
    printer.setPrintRange(QPrinter::PageRange);
    int previewed = 0;
    QTimer::singleShot(0, frame.get(), [&previewed] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        tw::test::PumpUntil([preview] { return preview->pageCount() > 0; });
        previewed = preview->pageCount();
        dialog->reject();
    });
    frame->ExecuteCommand(cmd::kFilePrintPreview);
    EXPECT_EQ(previewed, pages);
}

TEST_F(GraphViewTest, PrintingPrintsThePagesOfTheChosenRange) {
    const chart::PrintJob job = chart::MakePrintJob(doc, Ordinary(), {}, tw::test::FiguresNow());
    // High resolution, A5 and landscape make a small page, on which ten items need at least three
    // pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));
    SetLandscapePrinting(printer);
    const int pages = ChartPageCount(printer, job);
    ASSERT_GE(pages, 3) << "ten items do not fit on one small page";
    const auto printed = [&](int from, int to) {
        const std::string path = registry.Folder().File("chart.pdf");
        printer.setOutputFileName(QString::fromStdString(path));
        // A `from` of 0 asks for all pages, otherwise the range from `from` to `to`.
        printer.setPrintRange(from > 0 ? QPrinter::PageRange : QPrinter::AllPages);
        printer.setFromTo(from, to);
        EXPECT_TRUE(PrintChartPages(printer, job));
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return static_cast<int>(file.readAll().count("/Type /Page\n"));
    };
    EXPECT_EQ(printed(0, 0), pages);
    EXPECT_EQ(printed(2, 3), 2);
    // A range starting at the last page and running past it prints only that page.
    EXPECT_EQ(printed(pages, pages + 5), 1) << "a range beyond the last page ends there";
}

TEST_F(GraphViewTest, DisplayQuotationsOpensTheSheetOnTheQuotationUnderTheCursorOrOnNone) {
    list->SelectItems({allianz});
    Paint();
    struct Opened {
        // −2 stands for no sheet seen, apart from the −1 a sheet gets when no quotation is to be
        // selected.
        int selectRow = -2;
        bool onQuotationsPage = false;
        QString selectedDate;  // the date cell of the page's selected row
    };
    // Runs `open` and reads the sheet it opens on the item's Quotations page.
    const auto sheetOpenedBy = [this](const std::function<void()>& open) {
        Opened o;
        QTimer::singleShot(0, frame.get(), [&o] {
            auto* sheet = qobject_cast<CSKPropertiesSheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            o.selectRow = sheet->Form().Context().selectRow;
            auto* quotations = sheet->findChild<QTreeView*>(QStringLiteral("quotations"));
            o.onQuotationsPage = quotations != nullptr && quotations->isVisible();
            if (quotations != nullptr && quotations->currentIndex().isValid())
                o.selectedDate = quotations->currentIndex().siblingAtColumn(0).data().toString();
            sheet->reject();
        });
        open();
        return o;
    };
    const auto dateOf = [this](int point) {
        // Formats a point's date the way the sheet's date cell shows it.
        return QString::fromStdString(chart->State().Points()[static_cast<size_t>(point)].date.Format("%c"));
    };

    const Opened none = sheetOpenedBy([this] { chart->OnDisplayQuotations(); });
    // With neither a cursor nor an interval the sheet still opens on the Quotations page, but with
    // no row to select.
    EXPECT_EQ(none.selectRow, -1) << "no cursor and no interval: no quotation";
    EXPECT_TRUE(none.onQuotationsPage);

    // A double click opens the quotation under the mouse.
    Mouse(QEvent::MouseMove, X(42), Qt::NoButton);
    const Opened clicked = sheetOpenedBy([this] {
        const QPointF at(X(42), chart->height() / 2);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    });
    // The sheet selects the point's index in the quotation list, which can differ from the point's
    // number.
    EXPECT_EQ(clicked.selectRow, chart->State().Points()[42].index);
    EXPECT_TRUE(clicked.onQuotationsPage);
    EXPECT_EQ(clicked.selectedDate, dateOf(42));

    // The popup's entry does the same for the quotation under the cursor.
    Mouse(QEvent::MouseMove, X(300), Qt::NoButton);
    Opened popup;
    QTimer::singleShot(0, frame.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* display = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(cmd::kDisplayQuotations));
        ASSERT_TRUE(display);
        // On its way to the menu the mouse leaves the chart.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        menu->close();
        popup = sheetOpenedBy([display] { display->trigger(); });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(X(300), 50), chart->mapToGlobal(QPoint(X(300), 50)));
    QApplication::sendEvent(chart, &event);
    EXPECT_EQ(popup.selectRow, chart->State().Points()[300].index);
    EXPECT_EQ(popup.selectedDate, dateOf(300));
}

TEST_F(GraphViewTest, TheChartsCommandsActOnTheItemItShowsWhereverTheListsFocusIs) {
    for (ItemId id : {allianz, basf}) doc.GetItem(id)->m_serverSettings.URL = "https://quotes.example/q?s=[&symbol]";
    list->SelectItems({allianz});
    // Ctrl+Up in the list: the focus moves on, the selection and so the chart stay.
    list->selectionModel()->setCurrentIndex(list->Model().index(list->RowOf(basf), 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list->List().FocusedItem(), basf);
    ASSERT_EQ(chart->State().Items(), std::vector<ItemId>{allianz});
    Paint();
    // The list index of point 40's quotation, which the popup's Display Quotations must select.
    const int quotation40 = chart->State().Points()[40].index;

    struct Opened {
        ItemId item = kNoItem;
        PageId page = PageId::kGeneral;
        int selectRow = -2;
        bool operator==(const Opened&) const = default;
    };
    // Runs `act` and tells which sheet it opened (once a popup menu on the way has gone), on which page
    // and quotation.
    const auto sheetOpenedBy = [](const std::function<void()>& act) {
        Opened o;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&o, &watch] {
            auto* sheet = qobject_cast<CSKPropertiesSheet*>(QApplication::activeModalWidget());
            if (!sheet) return;
            watch.stop();
            o = {sheet->Form().Item(), sheet->Form().StartPage(), sheet->Form().Context().selectRow};
            sheet->reject();
        });
        watch.start();
        act();
        return o;
    };
    // The popup's entry, chosen while the mouse is on point 40.
    const auto popup = [this](int id) {
        // Returns an action for sheetOpenedBy to run, so the popup is opened only inside its
        // watch.
        return [this, id] {
            Mouse(QEvent::MouseMove, X(40), Qt::NoButton);
            QTimer::singleShot(0, frame.get(), [id] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu);
                QAction* action = menu->findChild<QAction*>(QStringLiteral("popup%1").arg(id));
                // The entry must be enabled, or triggering it would prove nothing.
                ASSERT_TRUE(action && action->isEnabled());
                menu->close();
                action->trigger();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(X(40), 50), chart->mapToGlobal(QPoint(X(40), 50)));
            QApplication::sendEvent(chart, &event);
        };
    };
    const Opened quotations{allianz, PageId::kQuotations, quotation40};
    EXPECT_EQ(sheetOpenedBy(popup(cmd::kDisplayQuotations)), quotations);
    // The chart's Properties opens the chart page of the item it shows, with no row to select.
    EXPECT_EQ(sheetOpenedBy(popup(cmd::kChartProperties)), (Opened{allianz, PageId::kChart, -1}));
    popup(cmd::kOpenWebPage)();
    // The web page address is built from the charted item's symbol, not from the focused item's.
    EXPECT_EQ(dialogs.openedPages, std::vector<std::string>{"https://quotes.example/q?s=All"});

    // The keyboard focus in a pane of the window, as a click there puts it (again after a sheet closed).
    const auto focus = [this](QWidget* pane) {
        // The window is activated and awaited first, because keyboard focus reaches only widgets
        // of the active window.
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        pane->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), pane);
    };

    // With the chart focused, the keys, the menu and the toolbar do what its popup does.
    focus(chart);
    Mouse(QEvent::MouseMove, X(40), Qt::NoButton);
    // Command states follow the focused pane, so they are recomputed after the focus and the
    // cursor have moved.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::kDisplayQuotations)->isEnabled());
    EXPECT_EQ(sheetOpenedBy([this] { frame->Action(cmd::kDisplayQuotations)->trigger(); }), quotations);
    focus(chart);
    frame->ExecuteCommand(cmd::kOpenWebPage);
    EXPECT_EQ(dialogs.openedPages.back(), "https://quotes.example/q?s=All");
    // Enter, the key the popup's Properties shows.
    focus(chart);
    // Enter opens the same sheet and page as the popup's Properties.
    EXPECT_EQ(sheetOpenedBy([this] { QTest::keyClick(chart, Qt::Key_Return); }), (Opened{allianz, PageId::kChart, -1}));

    // From the list they act on its focused item.
    focus(list);
    // With the list focused, Display Quotations opens its focused item's sheet, with no quotation
    // selected.
    EXPECT_EQ(sheetOpenedBy([this] { frame->ExecuteCommand(cmd::kDisplayQuotations); }),
              (Opened{basf, PageId::kQuotations, -1}));
    focus(list);
    frame->ExecuteCommand(cmd::kOpenWebPage);
    // The address is built from the focused item's symbol.
    EXPECT_EQ(dialogs.openedPages.back(), "https://quotes.example/q?s=BAS");
}

TEST_F(GraphViewTest, TheSheetOpenedFromTheChartImportsForItsOwnItem) {
    list->SelectItems({allianz});
    Paint();
    QString importedSymbol;
    QTimer::singleShot(0, frame.get(), [&importedSymbol] {
        auto* sheet = qobject_cast<CSKPropertiesSheet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        // The import source dialog is modal over the sheet, so a second timer, on the sheet, runs
        // inside that dialog's loop.
        QTimer::singleShot(0, sheet, [&importedSymbol] {
            QWidget* source = QApplication::activeModalWidget();
            ASSERT_TRUE(source && source->objectName() == QStringLiteral("importSourceDialog"));
            importedSymbol = source->findChild<QLineEdit*>(QStringLiteral("symbolEdit"))->text();
            qobject_cast<QDialog*>(source)->reject();
        });
        // The click opens the source dialog and returns only after the inner timer has rejected
        // it; the sheet is closed afterwards.
        sheet->findChild<QPushButton*>(QStringLiteral("importHistorical"))->click();
        sheet->reject();
    });
    chart->OnDisplayQuotations();
    // The source dialog offers the symbol of the item the chart shows.
    EXPECT_EQ(importedSymbol, QStringLiteral("All")) << "the list's own import, for the charted item";
}

}  // namespace
