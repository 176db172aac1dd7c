// The portfolio list window on the offscreen platform, plugged into the real main window: the order of
// the rows for every column, the status-bar texts, the stored layout, the selection across refreshes,
// the painting of visible rows only, and the colour widgets.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>

#include <cmath>

#include "chart/ChartLayout.h"
#include "kit/ui/ColorWidgets.h"
#include "kit/ui/ElidingLabel.h"
#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "resources/TransactionPageTexts.h"
#include "retrieval/DownloadRecords.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "support/FigureItems.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::AddPurchase;
using tw::test::AddQuotation;

// One entry per item that WriteFiguresPortfolio writes: `before` is the quotation a few days back,
// `latest` the one 0.3 days back, `units` (when above zero) a purchase 30 days back at 90% of
// `before`, and `warnAbove` (when above zero) the item's warn level.
struct FixtureItem {
    const char* name;
    const char* category;
    double before, latest, units, warnAbove;
};

// Items whose figures differ in every column.
const FixtureItem kItems[] = {
    {"Allianz", "Insurance", 200, 210, 5, 0},  {"BASF", "Chemicals", 50, 45, 20, 0},
    {"Siemens", "Industry", 150, 150, 0, 0},   {"Deutsche Bank", "Banks", 12, 13.5, 100, 13},
    {"Zalando", "Retail", 30, 24, 10, 0},
};

// Builds a document from kItems, saves it in `dir` as figures.tkw and returns the path. Volumes in
// the tests are units times the latest quotation: BASF 20 × 45 = 900, Allianz 5 × 210 = 1050,
// Deutsche Bank 100 × 13.5 = 1350, Zalando 10 × 24 = 240, Siemens nothing. Together that is a
// total investment of 3540.
std::string WriteFiguresPortfolio(const tw::test::ScratchFolder& dir) {
    CSekuroDoc doc;
    doc.OnNewDocument();
    // Grows by 1.5 per item, so the middle quotations lie 2, 3.5, 5, 6.5 and 8 days back, one item
    // after the other.
    double daysBack = 2;
    for (const FixtureItem& f : kItems) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = f.name;
        item->m_strCategory = f.category;
        item->m_colorChart = 0x0000A0FF & static_cast<int>(f.before * 997);
        // The quotation 400 days back is at 80% of `before`. It is followed by the one at `before`
        // and the one at `latest`.
        AddQuotation(*item, 400, f.before * 0.8, 0, 0);
        AddQuotation(*item, daysBack, f.before, f.before * 0.9, f.before * 1.1);
        AddQuotation(*item, 0.3, f.latest, f.latest * 0.95, f.latest * 1.05);
        daysBack += 1.5;
        // Siemens has zero units, so it gets no purchase and its selection shows no investment
        // volume.
        if (f.units > 0) AddPurchase(*item, 30, f.units, f.before * 0.9);
        // Only Deutsche Bank gets a warn level (13), and its latest 13.5 lies above it.
        if (f.warnAbove > 0) {
            item->m_bWarnAbove = 1;
            item->m_dWarnAbove = f.warnAbove;
        }
        // Only held items get a formula; the others keep an empty one.
        item->m_strFormula = f.units > 0 ? "x*2" : "";
        item->RecalculateAverageInvestPrice();
        doc.AppendItem(std::move(item));
    }
    // Runs once every item has been appended, so the summed history covers all five.
    doc.RecomputeSumInvestValueHistory();
    const std::string path = dir.File("figures.tkw");
    // A fixture that cannot be written leaves nothing to test, so the process stops here.
    if (!doc.OnSaveDocument(path)) std::abort();
    return path;
}

// Each test gets a fresh document, registry and fake dialogs. The main window is built on the
// first Frame() call, and `view` points into it.
class SekuroLViewTest : public ::testing::Test {
protected:
    // The application object must exist before any widget below is made.
    SekuroLViewTest() { tw::test::TestApp(); }

    // Built lazily, so tests that only need a bare CSekuroLView never make a frame. After
    // `frame.reset()` the next call builds a new one.
    CMainFrame& Frame() {
        if (!frame) {
            tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
            frame = std::move(made.frame);
            view = made.view;
            // Wide enough for all visible columns and both status panes.
            frame->resize(1100, 600);
        }
        return *frame;
    }
    // A failed ASSERT here only returns from Open; the calling test goes on and its own checks
    // then fail.
    void Open() { ASSERT_TRUE(Frame().OpenDocumentFile(WriteFiguresPortfolio(registry.Folder()))); }

    // The ItemId stored under kItemIdRole in column 0 of each row, in displayed order. This is
    // what doc.SortItemIds is compared against.
    std::vector<ItemId> RowIds() const {
        std::vector<ItemId> ids;
        for (int r = 0; r < view->Model().rowCount(); ++r)
            ids.push_back(view->Model().index(r, 0).data(kItemIdRole).toULongLong());
        return ids;
    }
    // The displayed text of column 0 for each row, in displayed order.
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int r = 0; r < view->Model().rowCount(); ++r)
            names.push_back(view->Model().index(r, 0).data().toString().toStdString());
        return names;
    }
    // The first item with exactly this name, or kNoItem if there is none.
    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }
    // A click on the header of a column of the thirteen; a hidden one (no header) sorts as a click would.
    void ClickHeader(int column) {
        // SectionOfColumn maps a column of the thirteen to its header section. It gives -1 when
        // the column is hidden.
        const int section = view->SectionOfColumn(column);
        if (section >= 0) {
            // Emitting the header's signal goes the same way a mouse click on it would.
            emit view->horizontalHeader()->sectionClicked(section);
        } else {
            // A hidden column has no section to click, so the list's header handler is called
            // directly.
            view->List().OnHeaderClick(column);
        }
    }

    // The whole text of a status pane (it may be drawn shortened).
    QString Pane(const char* name) { return Frame().findChild<ElidingLabel*>(QString::fromUtf8(name))->FullText(); }

    // The test's notion of "now". The due-buy test moves it forward with Set.
    tw::test::FiguresClock clock;
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    // Declared before `frame`, so the frame and its view are destroyed first and never outlive the
    // document they show.
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* view = nullptr;  // owned by the frame
};

// The first click on a column sorts ascending, and the second click on the same column reverses
// the order. Each state is checked against the document's own sort.
TEST_F(SekuroLViewTest, RowsFollowTheOrderOfEveryColumn) {
    Open();
    // One row for each item the document counts.
    EXPECT_EQ(view->Model().rowCount(), doc.GetItemCount());
    for (int column = 0; column < listview::kColumnCount; ++column) {
        ClickHeader(column);
        ASSERT_EQ(view->List().Options().sortColumn, column);
        for (bool reverse : {false, true}) {
            EXPECT_EQ(view->m_bSortReverse, reverse);
            std::vector<ItemId> expected = doc.GetItemIds();
            doc.SortItemIds(expected, column, reverse);
            EXPECT_EQ(RowIds(), expected) << "column " << column << (reverse ? " reversed" : "");
            // After the ascending pass, a second click on the same column sets up the reversed
            // pass.
            if (!reverse) ClickHeader(column);
        }
    }
    // By close: Deutsche Bank 13.5, Zalando 24, BASF 45, Siemens 150, Allianz 210.
    ClickHeader(3);  // by close, ascending
    const std::vector<std::string> names = RowNames();
    const auto at = [&names](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("Deutsche Bank"), at("Zalando"));
    EXPECT_LT(at("Zalando"), at("BASF"));
    EXPECT_LT(at("Siemens"), at("Allianz"));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), view->SectionOfColumn(3));
    tw::test::MaybeGrab(Frame(), "list-by-close");
}

// BASF alone is 20 units × 45 = 900. Siemens holds nothing, so its selection leaves the pane at
// "Ready".
TEST_F(SekuroLViewTest, StatusBarShowsTotalAndSelection) {
    Open();
    EXPECT_TRUE(Pane("investmentPane").startsWith(QStringLiteral("Total investment: ")));
    // Selecting the row also makes it the focused item.
    const int row = view->RowOf(Find("BASF"));
    view->selectRow(row);
    EXPECT_EQ(view->List().FocusedItem(), Find("BASF"));
    EXPECT_TRUE(Pane("messagePane").startsWith(QStringLiteral("Current selection's investment volume: 900.00 (")))
        << Pane("messagePane").toStdString();
    view->selectRow(view->RowOf(Find("Siemens")));
    EXPECT_EQ(Pane("messagePane"), QStringLiteral("Ready"));
    // The item commands follow the selection.
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Action(cmd::kUpdateQuotation)->isEnabled());
    EXPECT_TRUE(Frame().Action(cmd::kProperties)->isEnabled());
    EXPECT_TRUE(Frame().Action(cmd::kDeleteItem)->isEnabled());
}

// BASF 900 plus Allianz 1050 gives 1950, and 1950 / 3540 = 55.08%.
TEST_F(SekuroLViewTest, TheSelectionsVolumeFollowsTheFiguresBehindIt) {
    Open();
    const ItemId basf = Find("BASF");
    const ItemId allianz = Find("Allianz");
    view->SelectItems({basf, allianz});
    const auto volume = [this] { return Pane("messagePane").toStdString(); };
    EXPECT_EQ(volume(), "Current selection's investment volume: 1950.00 (55.08% of total investment)");

    // An update's new quotation, as the main window receives it.
    for (int state : {DOWNLOAD_INITIALIZED, DOWNLOAD_FINISHED}) {
        // The start record carries no quotation. Only the finished one brings BASF's new quotation
        // at 50.
        auto record = std::make_unique<DownloadStatusRecord>();
        record->m_nState = state;
        record->m_nJobId = basf;
        record->m_szItemName = "BASF";
        if (state == DOWNLOAD_FINISHED) record->m_pKurs = std::make_unique<CKurs>(tw::test::DaysAgo(0.1), 50);
        Frame().OnDownloadStatus(std::move(record));
    }
    // BASF 20 × 50 = 1000 plus Allianz 1050 gives 2050. The total rises by 100 to 3640, and 2050 /
    // 3640 = 56.32%.
    EXPECT_EQ(volume(), "Current selection's investment volume: 2050.00 (56.32% of total investment)");
    // A transaction on a selected item.
    doc.AddTransaction(basf, CTransaction(CTransaction::kBuy, tw::test::DaysAgo(0.05), 10, 50, 0,
                                          CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
    // Ten more BASF units at 50 give 30 × 50 = 1500, so 1500 + 1050 = 2550 of a total of 4140,
    // which is 61.59%.
    EXPECT_EQ(volume(), "Current selection's investment volume: 2550.00 (61.59% of total investment)");
    tw::test::MaybeGrab(Frame(), "selection-volume");
    Frame().setPalette(tw::test::DarkPalette());
    tw::test::MaybeGrab(Frame(), "selection-volume-dark");
    // A read-out of the chart stays; the volume as it is now shows when it goes.
    Frame().SetMessageText("01/31/20  00:00 : 11.0000");
    // Allianz moves to 5 × 220 = 1100 while a chart read-out holds the pane. The volume is only
    // recomputed, not shown.
    doc.AddQuotation(allianz, CKurs(tw::test::DaysAgo(0.1), 220), false, true);
    EXPECT_EQ(volume(), "01/31/20  00:00 : 11.0000");
    // Clearing the text brings back the volume as it is now: 1500 + 1100 = 2600 of 4190, which is
    // 62.05%.
    Frame().SetMessageText({});
    EXPECT_EQ(volume(), "Current selection's investment volume: 2600.00 (62.05% of total investment)");
    // A selected item deleted.
    doc.DeleteItem(basf);
    // Only Allianz is left selected, 5 × 220 = 1100. Just the prefix is compared.
    EXPECT_EQ(volume().rfind("Current selection's investment volume: 1100.00 (", 0), 0u) << volume();
}

// Without Zalando's 240, the total is 3540 − 240 = 3300, and BASF's 900 / 3300 = 27.27%.
TEST_F(SekuroLViewTest, AfterADeleteTheStatusBarShowsWhatTheRowsAddUpTo) {
    Open();  // its history rebuilt: the last entry is dated now, after every quotation
    view->SelectItems({Find("BASF")});
    doc.DeleteItems({Find("Zalando")});
    EXPECT_TRUE(Pane("investmentPane").startsWith(QStringLiteral("Total investment: 3300.00 (")))
        << Pane("investmentPane").toStdString();
    EXPECT_EQ(Pane("messagePane").toStdString(),
              "Current selection's investment volume: 900.00 (27.27% of total investment)");
}

// A buy dated ahead comes due while nobody touches the window: its timer fires at the moment, and the
// total and the row show the buy.
TEST_F(SekuroLViewTest, ABuyDatedAheadShowsWhenItComesDueOnAnIdleWindow) {
    Open();
    auto* timer = view->findChild<QTimer*>(QStringLiteral("dueTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive()) << "nothing is dated ahead";
    const ItemId basf = Find("BASF");
    // One second after "now": dated ahead, yet close enough for a single-shot timer.
    const tw::DateTime due = tw::test::FiguresNow().AddSeconds(1);
    doc.AddTransaction(basf, CTransaction(CTransaction::kBuy, due, 10, 45, 0, CTransaction::kNoRecurrence, false,
                                          tw::DateTime(), ""));
    // Adding the future buy arms the timer, with its interval set to the time left until the buy
    // is due (1000 ms).
    ASSERT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(Pane("investmentPane").startsWith(QStringLiteral("Total investment: 3540.00 (")))
        << Pane("investmentPane").toStdString();

    // The total above is still 3540, since the buy does not count before it is due. The clock is
    // moved to the due moment before the timer fires.
    clock.Set(due);
    QSignalSpy fired(timer, &QTimer::timeout);
    // After the timeout the total is 3540 + 10 × 45 = 3990, and BASF holds 30 units.
    ASSERT_TRUE(fired.wait(60000));
    EXPECT_TRUE(Pane("investmentPane").startsWith(QStringLiteral("Total investment: 3990.00 (")))
        << Pane("investmentPane").toStdString();
    const QModelIndex units = view->Model().index(view->RowOf(basf), view->SectionOfColumn(9));
    EXPECT_EQ(units.data().toString(), QStringLiteral("30.00"));
    EXPECT_FALSE(timer->isActive()) << "nothing more is dated ahead";
    tw::test::MaybeGrab(Frame(), "list-buy-came-due");
}

TEST_F(SekuroLViewTest, StatusTextsAreShortenedWithAnEllipsisInASmallWindow) {
    Open();
    view->selectRow(view->RowOf(Find("BASF")));
    Frame().resize(360, 300);
    Frame().show();
    QCoreApplication::processEvents();
    auto* message = Frame().findChild<ElidingLabel*>(QStringLiteral("messagePane"));
    auto* investment = Frame().findChild<ElidingLabel*>(QStringLiteral("investmentPane"));
    // In a 360-pixel window the shown text is cut and ends with an ellipsis, while FullText keeps
    // the whole message.
    EXPECT_TRUE(message->text().endsWith(QChar(0x2026))) << message->text().toStdString();
    EXPECT_TRUE(message->FullText().startsWith(QStringLiteral("Current selection's investment volume")));
    EXPECT_EQ(message->accessibleDescription(), message->FullText()) << "a screen reader hears it whole";
    EXPECT_LE(message->geometry().right(), investment->geometry().left()) << "no pane runs into the next";
    EXPECT_LE(investment->geometry().right(), Frame().statusBar()->width());
    tw::test::MaybeGrab(Frame(), "small-window");
}

TEST_F(SekuroLViewTest, AtTheDefaultWidthTheMessagePaneHasTheRoomOfTheIntervalStatistics) {
    Open();
    Frame().resize(900, 640);
    Frame().show();
    QCoreApplication::processEvents();
    auto* message = Frame().findChild<ElidingLabel*>(QStringLiteral("messagePane"));
    auto* investment = Frame().findChild<ElidingLabel*>(QStringLiteral("investmentPane"));
    const chart::ChartPoint from{0, 0, tw::DateTime(2023, 10, 2, 17, 30, 0), 45.1234, 0};
    const chart::ChartPoint to{0, 0, tw::DateTime(2024, 5, 28, 17, 30, 0), 47.5678, 160};
    // The interval statistics text from the chart, as long as the message pane's text gets at this
    // width.
    Frame().SetMessageText(chart::IntervalStatisticsText(from, to));
    QCoreApplication::processEvents();
    EXPECT_EQ(message->text(), message->FullText()) << "shown whole";
    EXPECT_TRUE(investment->FullText().startsWith(QStringLiteral("Total investment: ")));
    // The total can be shortened here, so its whole text is put in the tooltip.
    EXPECT_EQ(investment->toolTip(), investment->FullText()) << "the total, shortened, stays in its tooltip";
    EXPECT_LE(message->geometry().right(), investment->geometry().left());
    tw::test::MaybeGrab(Frame(), "status-interval");

    // The selection's volume shares the room with the total.
    Frame().SetMessageText({});
    QCoreApplication::processEvents();
    ASSERT_TRUE(message->FullText().startsWith(QStringLiteral("Current selection's")));
    // The volume text must not push the total below half the width it asks for.
    EXPECT_GE(investment->width(), investment->sizeHint().width() / 2);
}

TEST_F(SekuroLViewTest, SelectionSurvivesARebuild) {
    Open();
    const ItemId basf = Find("BASF");
    view->SelectItems({basf, Find("Allianz")});
    // kNoItem rebuilds every row; focus, current row and both selected rows must come back.
    doc.UpdateAllViews(kNoItem);
    EXPECT_EQ(view->List().FocusedItem(), basf);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(basf));
    // A new quotation that moves the row keeps it selected.
    ClickHeader(3);
    // At 5000, BASF moves to the end of the ascending close order, and its selection and current
    // row move with it.
    doc.AddQuotation(basf, CKurs(tw::test::DaysAgo(0.1), 5000), false, true);
    std::vector<ItemId> expected = doc.GetItemIds();
    doc.SortItemIds(expected, 3, false);
    EXPECT_EQ(RowIds(), expected);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(view->RowOf(basf), {}));
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(basf));
}

TEST_F(SekuroLViewTest, SelectAllAndItsOpposite) {
    Open();
    view->SelectAll(true);
    EXPECT_EQ(static_cast<int>(view->List().SelectedItems().size()), doc.GetItemCount());
    const ItemId basf = Find("BASF");
    view->SelectItems({basf, Find("Siemens")});
    // With false, only the focused row stays selected, and only if it was selected.
    view->SelectAll(false);
    EXPECT_EQ(view->List().SelectedItems(), std::vector<ItemId>{basf});
    EXPECT_EQ(view->List().FocusedItem(), basf);
    // A focused row that is not selected does not stay.
    view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // The current row is no longer selected, so nothing stays.
    view->SelectAll(false);
    EXPECT_TRUE(view->List().SelectedItems().empty());
}

TEST_F(SekuroLViewTest, WhereNoWidthIsStoredColumnsTakeWhatTheirHeadingAndFiguresNeed) {
    Open();
    // Checks each section is at least its size hint and each cell's text fits. The first column
    // leaves 36 pixels for the icon and colour dot, the others 12, with bold measured for built-in
    // items as they are drawn.
    const auto fitsWhatItShows = [](CSekuroLView& list) {
        QHeaderView* header = list.horizontalHeader();
        for (int section = 0; section < list.model()->columnCount(); ++section) {
            const int width = header->sectionSize(section);
            const QString heading = list.model()->headerData(section, Qt::Horizontal).toString();
            EXPECT_GE(width, header->sectionSizeHint(section)) << heading.toStdString();
            for (int row = 0; row < list.model()->rowCount(); ++row) {
                // As the rows are drawn: the first column beside an icon and before the colour dot, in bold
                // for a built-in item.
                const QModelIndex cell = list.model()->index(row, section);
                QFont font = list.font();
                font.setBold(list.IsItemTypeBold(cell.data(kItemIdRole).toULongLong()));
                const int room = section == list.SectionOfColumn(0) ? width - 36 : width - 12;
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(cell.data().toString()), room)
                    << heading.toStdString() << ": " << cell.data().toString().toStdString();
            }
        }
    };
    fitsWhatItShows(*view);
    tw::test::MaybeGrab(Frame(), "list-fitted");

    // Widths the user set stand for the next portfolio, and so do widths that were stored.
    QHeaderView* header = view->horizontalHeader();
    // A width set by hand is kept when another portfolio opens, and OnSaveViewOptions stores it so
    // a new view on the same store reads 400.
    header->resizeSection(view->SectionOfColumn(0), 400);
    ASSERT_TRUE(Frame().OpenDocumentFile(tw::test::WriteFixturePortfolio(registry.Folder(), "other.tkw", {"Gold"})));
    EXPECT_EQ(header->sectionSize(view->SectionOfColumn(0)), 400);
    Frame().OnSaveViewOptions();
    CSekuroLView again(doc, registry.Store(), &dialogs);
    again.UpdateView(kNoItem);
    EXPECT_EQ(again.horizontalHeader()->sectionSize(again.SectionOfColumn(0)), 400);
}

TEST_F(SekuroLViewTest, ColumnLayoutSurvivesARestart) {
    Open();
    Frame().ExecuteCommand(32895);   // show "+- Last"
    Frame().ExecuteCommand(32933);   // hide "User-defined Value"
    Frame().ExecuteCommand(32921);   // time frame 3 years
    QHeaderView* header = view->horizontalHeader();
    const auto section = [](const CSekuroLView& v, int column) { return v.SectionOfColumn(column); };
    // Puts "High" (column 5) at visual place 1, right after "Item".
    header->moveSection(header->visualIndex(section(*view, 5)), 1);
    header->resizeSection(section(*view, 0), 300);
    Frame().OnSaveViewOptions();
    // The hidden "Category" keeps its place; "High" comes right after "Item".
    EXPECT_EQ(registry.Store().GetStringOr(tw::RegPath::Root().Child("ListView"), "ColumnsXOrder", ""),
              "0,1,5,2,3,4,6,7,8,9,10,11,12");
    // The frame goes before the second view is made, so only what was stored reaches it.
    frame.reset();

    // Built on the same registry store, as after a restart.
    CSekuroLView again(doc, registry.Store(), &dialogs);
    const QHeaderView* restored = again.horizontalHeader();
    ASSERT_GE(section(again, 7), 0);
    EXPECT_EQ(restored->sectionSize(section(again, 7)), 129);
    EXPECT_EQ(section(again, 12), -1);
    EXPECT_EQ(section(again, 1), -1);
    // Thirteen columns less the hidden "Category" and "User-defined Value" leave 11 model columns.
    EXPECT_EQ(again.model()->columnCount(), 11) << "hidden columns are no columns at all";
    EXPECT_EQ(restored->sectionSize(section(again, 0)), 300);
    EXPECT_EQ(restored->visualIndex(section(again, 5)), 1);
    // Three years are kept as 3 × 365 = 1095 days.
    EXPECT_EQ(again.List().TimeFrameDays(), 1095);
}

TEST_F(SekuroLViewTest, AColumnShownAgainKeepsTheSelectionAndItsCellsTheirLook) {
    Open();
    view->SelectItems({Find("BASF"), Find("Allianz")});
    Frame().ExecuteCommand(32889);  // show "Category"
    Frame().ExecuteCommand(32891);  // hide "Last/Close"
    EXPECT_EQ(view->List().SelectedItems().size(), 2u);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    // A cell's alignment follows its column of the thirteen, not its place.
    const QModelIndex low = view->model()->index(0, view->SectionOfColumn(4));
    // Showing "Category" shifts the sections, but the cell still reports column 4, which decides
    // its alignment.
    EXPECT_EQ(low.data(kListColumnRole).toInt(), 4);
    EXPECT_EQ(view->model()->headerData(view->SectionOfColumn(4), Qt::Horizontal).toString(), QStringLiteral("Low"));
    EXPECT_EQ(view->SectionOfColumn(3), -1);
}

// One thousand items plus two more rows (1002), of which only a screenful may be painted.
TEST_F(SekuroLViewTest, PaintsOnlyTheVisibleRows) {
    doc.OnNewDocument();
    for (int i = 0; i < 1000; ++i) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Item " + std::to_string(i);
        AddQuotation(*item, 1, 10 + i);
        doc.AppendItem(std::move(item));
    }
    CSekuroLView list(doc, registry.Store(), &dialogs);
    list.resize(600, 300);
    list.UpdateView(kNoItem);
    ASSERT_EQ(list.Model().rowCount(), 1002);
    auto* delegate = static_cast<ListViewExDelegate*>(list.itemDelegate());
    // Rows fitting the viewport, plus two for rows cut at the top and bottom.
    const int rows = list.viewport()->height() / list.rowHeight(0) + 2;
    const int columns = 11;  // two are hidden
    delegate->ResetPaintCount();
    list.grab();
    EXPECT_GT(delegate->PaintedCells(), 0);
    // Eleven columns across that many rows is the most a grab may paint.
    EXPECT_LE(delegate->PaintedCells(), rows * columns);
    // After scrolling halfway, the bound still holds, so painting does not grow with the scroll
    // position.
    list.verticalScrollBar()->setValue(500);
    delegate->ResetPaintCount();
    list.grab();
    EXPECT_LE(delegate->PaintedCells(), rows * columns);
}

TEST_F(SekuroLViewTest, DarkColourSchemeKeepsRowsReadable) {
    const QPalette light = QApplication::palette();
    // Set before Open so the frame is built with the dark palette. The light one is restored after
    // the frame is gone.
    QApplication::setPalette(tw::test::DarkPalette());
    Open();
    const int text = view->palette().color(QPalette::Text).lightness();
    EXPECT_GT(std::abs(text - view->RowBackground(true).lightness()), 100);
    const ItemId allianz = Find("Allianz");
    const ItemId basf = Find("BASF");
    EXPECT_GT(view->GetItemStatusColor(allianz).lightness(), 100);
    EXPECT_GT(view->GetItemStatusColor(basf).lightness(), 100);
    EXPECT_NE(view->GetItemStatusColor(allianz), view->GetItemStatusColor(basf));
    tw::test::MaybeGrab(Frame(), "list-dark");
    frame.reset();
    QApplication::setPalette(light);
}

// What a popup menu showed while `open` ran: its object name, its entries' texts and where it appeared;
// the menu is closed as soon as it is up.
struct ShownMenu {
    // The popup's object name, which tells the item menu from the column menu.
    QString name;
    QStringList entries;
    QString highlighted;  // the entry Enter would choose
    // The menu's top-left corner in global coordinates.
    QPoint at;
    // Qt moves a menu that would run off the screen (the offscreen screen is small at a large scale).
    bool fitWhereAsked = true;
};

// A zero-interval timer polls while `open` runs: the event sent by `open` shows the menu, whose
// own event loop lets the timer record it and close it, so `open` returns. The timer stops when
// this function returns.
ShownMenu CaptureMenu(const std::function<void()>& open, const QPoint& asked = {}) {
    ShownMenu shown;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        shown.name = menu->objectName();
        shown.at = menu->pos();
        if (menu->activeAction() != nullptr) shown.highlighted = menu->activeAction()->text();
        // Whether a menu of this size placed at `asked` lies inside the screen's available area.
        // If not, Qt may move the menu, and the position checks are skipped.
        shown.fitWhereAsked = menu->screen()->availableGeometry().contains(QRect(asked, menu->size()));
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) shown.entries << a->text();
        tw::test::MaybeGrab(*menu, shown.name.toStdString());
        menu->close();
    });
    poll.start();
    open();
    return shown;
}

TEST_F(SekuroLViewTest, ContextMenusFromTheMouseAndTheKeyboard) {
    Open();
    Frame().show();
    const ItemId basf = Find("BASF");
    view->SelectItems({basf});
    const int row = view->RowOf(basf);
    const QRect cell = view->visualRect(view->Model().index(row, 0));

    // A right click on a row: the item menu, where the mouse is.
    const QPoint onRow = view->viewport()->mapToGlobal(cell.center());
    ShownMenu menu = CaptureMenu(
        [&] {
            // A mouse context-menu event at the centre of BASF's first cell, with the matching
            // global point.
            QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), onRow);
            QApplication::sendEvent(view->viewport(), &event);
        },
        onRow);
    EXPECT_EQ(menu.name, QStringLiteral("itemMenu"));
    ASSERT_FALSE(menu.entries.isEmpty());
    EXPECT_EQ(menu.entries.front(), QStringLiteral("&Cut"));
    EXPECT_EQ(menu.entries.back(), QStringLiteral("Properti&es"));
    EXPECT_TRUE(menu.highlighted.isEmpty()) << "the mouse chooses, nothing is chosen for it";
    // The position is only compared when the menu could be shown where it was asked for.
    if (menu.fitWhereAsked) {
        EXPECT_EQ(menu.at, onRow);
    }

    // A right click on the header: the columns.
    QHeaderView* header = view->horizontalHeader();
    // A point within the header's first section, halfway down.
    const QPoint onHeader(30, header->height() / 2);
    menu = CaptureMenu([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, onHeader, header->viewport()->mapToGlobal(onHeader));
        QApplication::sendEvent(header->viewport(), &event);
    });
    EXPECT_EQ(menu.name, QStringLiteral("columnMenu"));
    EXPECT_TRUE(menu.entries.contains(QStringLiteral("User-defined Value")));

    // Shift+F10 and the context-menu key: the item menu by the focused row, never the header's.
    const QRect rowGlobal(view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    // Structured bindings cannot be captured by a lambda before C++20, so `key` and `modifiers`
    // are copied into it under their own names.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(key);
        menu = CaptureMenu(
            [&, key = key, modifiers = modifiers] {
                QKeyEvent press(QEvent::KeyPress, key, modifiers);
                QApplication::sendEvent(view, &press);
            },
            rowGlobal.bottomLeft());
        // Both keys open the item menu, with the first entry highlighted for Enter.
        EXPECT_EQ(menu.name, QStringLiteral("itemMenu"));
        EXPECT_EQ(menu.highlighted, QStringLiteral("&Cut")) << "Enter chooses the first entry";
        if (!menu.fitWhereAsked) continue;
        // Asked at the row's bottom-left, the menu's top must lie within the focused row or on the
        // line just below it.
        EXPECT_GE(menu.at.y(), rowGlobal.top());
        EXPECT_LE(menu.at.y(), rowGlobal.bottom() + 1);
    }
    // So does a context-menu event that the keyboard caused.
    menu = CaptureMenu([&] {
        // A keyboard-caused event at the view's corner still gives the item menu placed by the
        // focused row.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(view, &event);
    });
    EXPECT_EQ(menu.name, QStringLiteral("itemMenu"));
    EXPECT_EQ(menu.highlighted, QStringLiteral("&Cut"));
}

TEST_F(SekuroLViewTest, CopyAndPasteThroughTheDesktopClipboard) {
    Open();
    const ItemId basf = Find("BASF");
    view->SelectItems({basf});
    Frame().ExecuteCommand(cmd::kEditCopy);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The clipboard holds a private format for the item and the item's name as plain text, with a
    // trailing newline.
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/x-tkwskcb")));
    EXPECT_EQ(mime->text(), QStringLiteral("BASF\n"));
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Action(cmd::kEditPaste)->isEnabled());

    // Pasting makes "Copy of BASF", makes it the current and selected row, and gives it as many
    // quotations as BASF.
    Frame().ExecuteCommand(cmd::kEditPaste);
    const ItemId copy = Find("Copy of BASF");
    ASSERT_NE(copy, kNoItem);
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(copy));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(view->RowOf(copy), {}));
    EXPECT_EQ(doc.GetQuotationListCopy(copy).size(), doc.GetQuotationListCopy(basf).size());

    // Text from elsewhere is no portfolio item: Paste is off.
    QApplication::clipboard()->setText(QStringLiteral("BASF"));
    // Plain text lacks the private format, so Paste is turned off.
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Frame().Action(cmd::kEditPaste)->isEnabled());
}

TEST_F(SekuroLViewTest, ABuyTakingTheCashBelowZeroWarnsFirstAndOnlyOnceThePageShowsTheBuy) {
    Open();
    view->SelectItems({Find("Siemens")});
    ASSERT_DOUBLE_EQ(doc.GetCashAccountBalance(), 0);
    // One message box as seen by the fake dialogs.
    struct Box {
        std::string text;
        int depth;               // boxes already up when it came
        bool afterTheCommand;    // the page had refreshed its list after the click
    };
    std::vector<Box> boxes;
    int depth = 0;
    bool clickReturned = false;
    // Records each box, then runs the event loop as a modal box would. Any box coming during that
    // loop is recorded with depth 1.
    dialogs.onMessage = [&](const std::string& text) {
        boxes.push_back({text, depth, clickReturned});
        // A box is modal: the event loop runs while it is up.
        ++depth;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        --depth;
    };
    // The first modal is the transactions sheet. Its handler registers the one for the
    // new-transaction dialog before clicking, so ten units are entered and confirmed there.
    tw::test::OnNextModal([&](QDialog& sheet) {
        tw::test::OnNextModal([](QDialog& dialog) {
            tw::test::Child<QLineEdit>(dialog, "units")->setText(QStringLiteral("10"));
            tw::test::Child<QPushButton>(dialog, "okButton")->click();
        });
        tw::test::Child<QPushButton>(sheet, "newTransaction")->click();
        clickReturned = true;
        // Waits up to five seconds for both boxes. Rejecting the sheet afterwards lets
        // ExecuteCommand return.
        tw::test::PumpUntil([&boxes] { return boxes.size() >= 2; }, std::chrono::seconds(5));
        sheet.reject();
    });
    Frame().ExecuteCommand(cmd::kAddInvestment);

    ASSERT_EQ(boxes.size(), 2u);
    // Ten Siemens units at 150 take the cash balance from 0 to −1500.
    EXPECT_EQ(boxes[0].text, tw::FormatText(text::investment_page::kNegativeAfterNew, -1500.0));
    EXPECT_TRUE(boxes[0].afterTheCommand) << "a box during the command stands over the list as it was";
    EXPECT_EQ(boxes[1].text, "The concerned cash account debit transaction\nwas successfully created.");
    // The confirmation came after the warning closed, not while it was up.
    EXPECT_EQ(boxes[1].depth, 0) << "one box after the other, never one over the other";
}

TEST_F(SekuroLViewTest, ExportAsksForAFileAndNeverWritesOverThePortfolio) {
    Open();
    // The list's own windows this time: the save dialog and the message boxes as the user sees them.
    CSekuroLView own(doc, registry.Store());
    // The portfolio's text before the export, compared at the end to show it was never written.
    const std::string portfolio = doc.GetPathName();
    const std::string before = tw::test::ReadFileText(portfolio);
    QStringList seen;
    // Counts the file dialogs: the first is answered with the portfolio's own path, the second is
    // cancelled.
    int dialogs = 0;
    // QPointer becomes null when the widget is deleted, so a new modal is never mistaken for the
    // one already answered.
    QPointer<QWidget> handled;  // answered, and not gone yet
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Each modal is answered once, since the timer keeps firing while it is still up.
        if (modal == nullptr || modal == handled) return;
        handled = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            // Replacing the portfolio is confirmed in the dialog; the list refuses it all the same.
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (++dialogs == 1) {
                EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("CSV Files (*.csv)")});
                EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("csv"));
                EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
                ASSERT_FALSE(dialog->selectedFiles().isEmpty());
                // The suggested name is the portfolio path with its four-character ".tkw" replaced
                // by ".csv".
                EXPECT_EQ(dialog->selectedFiles().first().toStdString(),
                          portfolio.substr(0, portfolio.size() - 4) + ".csv");
                tw::test::MaybeGrab(*dialog, "export-quotations");
                // Choosing the portfolio itself leads to the "already exists" question, then to
                // the list's refusal, then to the file dialog again.
                dialog->selectFile(QString::fromStdString(portfolio));
                // As the Save button does; queued, since it asks the overwrite question in a loop of its own.
                QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); },
                                          Qt::QueuedConnection);
            } else {
                // The second file dialog is cancelled, which ends the command.
                dialog->reject();
            }
        }
    });
    poll.start();
    own.OnCommand(cmd::kExportQuotations);
    poll.stop();
    // Two file dialogs and two message boxes: the overwrite question, then the refusal.
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].contains(QStringLiteral("already exists")));
    EXPECT_EQ(seen[1].toStdString(), tw::LoadString(61062));
    // The portfolio is byte for byte as before.
    EXPECT_EQ(tw::test::ReadFileText(portfolio), before);
}

TEST_F(SekuroLViewTest, PortfolioExportTakesTheExtensionOfTheChosenFileType) {
    Open();
    // Made without fake dialogs, so the real file dialog comes up.
    CSekuroLView own(doc, registry.Store());
    const std::string folder = registry.Folder().Path();
    QPointer<QWidget> handled;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == handled) return;
        handled = dialog;
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("Excel Files (*.xls)"), QStringLiteral("Text Files (*.txt)")}));
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xls"));
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), folder + "/figures.xls");
        // Choosing the filter and emitting its signal, as a user's choice would do. The suffix
        // follows it to "txt".
        dialog->selectNameFilter(QStringLiteral("Text Files (*.txt)"));
        emit dialog->filterSelected(QStringLiteral("Text Files (*.txt)"));
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
        // A name without an extension gets the chosen type's suffix.
        dialog->selectFile(QString::fromStdString(folder + "/summary"));
        QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); }, Qt::QueuedConnection);
    });
    poll.start();
    own.OnCommand(cmd::kExportPortfolio);
    // Written as summary.txt, holding at least BASF's name.
    const std::string text = tw::test::ReadFileText(folder + "/summary.txt");
    EXPECT_NE(text.find("BASF"), std::string::npos);
}

}  // namespace
