// The portfolio list window on the offscreen platform, plugged into the real main window: the order of
// the rows for every column, the status-bar texts, the stored layout, the selection across refreshes,
// the painting of visible rows only, and the colour widgets.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "UiTestSupport.h"
#include "model/SekuroDoc.h"
#include "resources/CommandIds.h"
#include "shell/Options.h"
#include "shell/ui/ColorWidgets.h"
#include "shell/ui/MainFrm.h"
#include "shell/ui/SekuroLView.h"
#include "support/FigureItems.h"

namespace {

using tw::test::AddPurchase;
using tw::test::AddQuotation;

// One row of test data. before and latest are the earlier and newest prices. A units value of 0
// means no purchase, and a warnAbove value of 0 means no upper warning.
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

// Builds and saves a portfolio in which each item has three quotations: one at 0.8 × before, one
// at before with a range of ±10%, and one at latest with a range of ±5%. The second argument of
// the middle quotation grows by 1.5 per item (2, 3.5, 5, 6.5, 8), so items also differ by date.
std::string WriteFiguresPortfolio(const tw::test::ScratchFolder& dir) {
    CSekuroDoc doc;
    doc.OnNewDocument();
    double daysBack = 2;
    for (const FixtureItem& f : kItems) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = f.name;
        item->m_strCategory = f.category;
        item->m_colorChart = 0x0000A0FF & static_cast<int>(f.before * 997);
        AddQuotation(*item, 400, f.before * 0.8, 0, 0);
        AddQuotation(*item, daysBack, f.before, f.before * 0.9, f.before * 1.1);
        AddQuotation(*item, 0.3, f.latest, f.latest * 0.95, f.latest * 1.05);
        daysBack += 1.5;
        // Siemens has 0 units, so it gets no purchase, no formula and no investment.
        if (f.units > 0) AddPurchase(*item, 30, f.units, f.before * 0.9);
        if (f.warnAbove > 0) {
            item->m_bWarnAbove = 1;
            item->m_dWarnAbove = f.warnAbove;
        }
        item->m_strFormula = f.units > 0 ? "x*2" : "";
        // Recalculated after the purchase, so the average price reflects the units just added.
        item->RecalculateAverageInvestPrice();
        doc.AppendItem(std::move(item));
    }
    // Run once after all items are appended, so the history covers the whole portfolio.
    doc.RecomputeSumInvestValueHistory();
    const std::string path = dir.File("figures.tkw");
    // The tests cannot run without the file, so a failed save ends the program instead of
    // returning a path.
    if (!doc.OnSaveDocument(path)) std::abort();
    return path;
}

class SekuroLViewTest : public ::testing::Test {
protected:
    SekuroLViewTest() { tw::test::TestApp(); }

    // Creates the main frame and the list view on the first call only, then returns the same
    // frame. The view is created with new and attached to the frame, which then owns it. Its
    // dependencies are the fixture's document, settings store and fake dialogs.
    CMainFrame& Frame() {
        if (!frame) {
            CMainFrame::Context c;
            c.doc = &doc;
            c.options = &options;
            c.registry = &registry.Store();
            c.sink = std::make_shared<UiDownloadSink>();
            c.dialogs = &dialogs;
            frame = std::make_unique<CMainFrame>(c);
            view = new CSekuroLView(doc, registry.Store(), &dialogs);
            view->AttachToFrame(*frame);
            frame->resize(1100, 600);
        }
        return *frame;
    }
    // The ASSERT inside this helper only returns from the helper. Callers continue even if opening
    // fails.
    void Open() { ASSERT_TRUE(Frame().OpenDocumentFile(WriteFiguresPortfolio(registry.Folder()))); }

    // Returns item ids in display order, read from column 0 under kItemIdRole. The result can be
    // compared directly with SortItemIds' output.
    std::vector<ItemId> RowIds() const {
        std::vector<ItemId> ids;
        for (int r = 0; r < view->Model().rowCount(); ++r)
            ids.push_back(view->Model().index(r, 0).data(kItemIdRole).toULongLong());
        return ids;
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int r = 0; r < view->Model().rowCount(); ++r)
            names.push_back(view->Model().index(r, 0).data().toString().toStdString());
        return names;
    }
    // Linear search by name. Returns kNoItem when no item matches.
    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }
    // Builds the frame if needed, then reads the text of the status-bar label with this object
    // name.
    QString Pane(const char* name) { return Frame().findChild<QLabel*>(QString::fromUtf8(name))->text(); }

    tw::test::FiguresClock clock;
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    // Declared after the document and the store, so it is destroyed before them, together with the
    // view it owns.
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* view = nullptr;  // owned by the frame
};

// For each column, the first header click sorts ascending and the second sorts in reverse. Each
// order must equal the document's own SortItemIds result for that column and direction.
TEST_F(SekuroLViewTest, RowsFollowTheOrderOfEveryColumn) {
    Open();
    EXPECT_EQ(view->Model().rowCount(), doc.GetItemCount());
    for (int column = 0; column < listview::kColumnCount; ++column) {
        emit view->horizontalHeader()->sectionClicked(column);
        ASSERT_EQ(view->List().Options().sortColumn, column);
        for (bool reverse : {false, true}) {
            EXPECT_EQ(view->m_bSortReverse, reverse);
            std::vector<ItemId> expected = doc.GetItemIds();
            doc.SortItemIds(expected, column, reverse);
            EXPECT_EQ(RowIds(), expected) << "column " << column << (reverse ? " reversed" : "");
            // The second click on the same column flips to reversed. There is no third click, so
            // the next column's first click must start ascending again.
            if (!reverse) emit view->horizontalHeader()->sectionClicked(column);
        }
    }
    // Worked example with the latest prices: Deutsche Bank 13.5 < Zalando 24 < BASF 45, and
    // Siemens 150 < Allianz 210.
    emit view->horizontalHeader()->sectionClicked(3);  // by close, ascending
    const std::vector<std::string> names = RowNames();
    // Returns a name's position in the displayed rows, or the row count if the name is absent.
    const auto at = [&names](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("Deutsche Bank"), at("Zalando"));
    EXPECT_LT(at("Zalando"), at("BASF"));
    EXPECT_LT(at("Siemens"), at("Allianz"));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 3);
    tw::test::MaybeGrab(Frame(), "list-by-close");
}

TEST_F(SekuroLViewTest, StatusBarShowsTotalAndSelection) {
    Open();
    EXPECT_TRUE(Pane("investmentPane").startsWith(QStringLiteral("Total investment: ")));
    const int row = view->RowOf(Find("BASF"));
    view->selectRow(row);
    EXPECT_EQ(view->List().FocusedItem(), Find("BASF"));
    // BASF holds 20 units at 45, which gives the 900.00 the message must start with.
    EXPECT_TRUE(Pane("messagePane").startsWith(QStringLiteral("Current selection's investment volume: 900.00 (")))
        << Pane("messagePane").toStdString();
    // Siemens has no purchase, so the selection message falls back to "Ready".
    view->selectRow(view->RowOf(Find("Siemens")));
    EXPECT_EQ(Pane("messagePane"), QStringLiteral("Ready"));
    // The item commands follow the selection.
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Action(cmd::kUpdateQuotation)->isEnabled());
    EXPECT_TRUE(Frame().Action(cmd::kProperties)->isEnabled());
    EXPECT_FALSE(Frame().Action(cmd::kDeleteItem)->isEnabled());
}

// UpdateAllViews with kNoItem rebuilds every row. The focused item, both selected rows and the
// current row must still point at the same items afterwards.
TEST_F(SekuroLViewTest, SelectionSurvivesARebuild) {
    Open();
    const ItemId basf = Find("BASF");
    view->SelectItems({basf, Find("Allianz")});
    doc.UpdateAllViews(kNoItem);
    EXPECT_EQ(view->List().FocusedItem(), basf);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(basf));
    // A new quotation that moves the row keeps it selected.
    emit view->horizontalHeader()->sectionClicked(3);
    // A close of 5000 is far above every other close, so BASF moves to the last row under the
    // ascending close sort. Its selection and current index must follow it there.
    doc.AddQuotation(basf, CKurs(tw::test::DaysAgo(0.1), 5000), false, true);
    std::vector<ItemId> expected = doc.GetItemIds();
    doc.SortItemIds(expected, 3, false);
    EXPECT_EQ(RowIds(), expected);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(view->RowOf(basf), {}));
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(basf));
}

// SelectAll(true) selects every row. SelectAll(false) keeps only the focused row, and only while
// that row is still selected.
TEST_F(SekuroLViewTest, SelectAllAndItsOpposite) {
    Open();
    view->SelectAll(true);
    EXPECT_EQ(static_cast<int>(view->List().SelectedItems().size()), doc.GetItemCount());
    const ItemId basf = Find("BASF");
    view->SelectItems({basf, Find("Siemens")});
    view->SelectAll(false);
    EXPECT_EQ(view->List().SelectedItems(), std::vector<ItemId>{basf});
    EXPECT_EQ(view->List().FocusedItem(), basf);
    // A focused row that is not selected does not stay.
    view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    view->SelectAll(false);
    EXPECT_TRUE(view->List().SelectedItems().empty());
}

TEST_F(SekuroLViewTest, ColumnLayoutSurvivesARestart) {
    Open();
    Frame().ExecuteCommand(32895);   // show "+- Last"
    Frame().ExecuteCommand(32933);   // hide "User-defined Value"
    Frame().ExecuteCommand(32921);   // time frame 3 years
    // visualIndex finds where section 5 currently sits before moving it to visual position 1. The
    // saved order lists logical sections in visual order, which is why 5 follows 0.
    view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(5), 1);
    view->horizontalHeader()->resizeSection(0, 300);
    Frame().OnSaveViewOptions();
    EXPECT_EQ(registry.Store().GetStringOr(tw::RegPath::Root().Child("ListView"), "ColumnsXOrder", ""),
              "0,5,1,2,3,4,6,7,8,9,10,11,12");
    frame.reset();

    // The old view was deleted with the frame. A fresh view reads the layout back from the same
    // settings store while the document still lives.
    CSekuroLView again(doc, registry.Store(), &dialogs);
    const QHeaderView* header = again.horizontalHeader();
    // Sections 7 and 12 carry the shown and hidden columns from the commands above. Section 7 must
    // come back at a width of 129.
    EXPECT_FALSE(header->isSectionHidden(7));
    EXPECT_EQ(header->sectionSize(7), 129);
    EXPECT_TRUE(header->isSectionHidden(12));
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(0), 300);
    EXPECT_EQ(header->visualIndex(5), 1);
    // Three years are stored as 3 × 365 = 1095 days.
    EXPECT_EQ(again.List().TimeFrameDays(), 1095);
}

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
    // 1002 rows: the 1000 appended items plus two more that the model holds.
    ASSERT_EQ(list.Model().rowCount(), 1002);
    auto* delegate = static_cast<ListViewExDelegate*>(list.itemDelegate());
    // The visible row count is rounded down, with two added for partly visible rows at the top and
    // bottom. For instance, a 280-pixel viewport with 28-pixel rows allows 12 rows, or 132 cells.
    const int rows = list.viewport()->height() / list.rowHeight(0) + 2;
    const int columns = 11;  // two are hidden
    delegate->ResetPaintCount();
    list.grab();
    EXPECT_GT(delegate->PaintedCells(), 0);
    EXPECT_LE(delegate->PaintedCells(), rows * columns);
    // After scrolling halfway down, the count must stay under the same bound. Painting cost must
    // not grow with the scroll position.
    list.verticalScrollBar()->setValue(500);
    delegate->ResetPaintCount();
    list.grab();
    EXPECT_LE(delegate->PaintedCells(), rows * columns);
}

TEST_F(SekuroLViewTest, DarkColourSchemeKeepsRowsReadable) {
    // The light palette is kept so it can be put back at the end for later tests.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(tw::test::DarkPalette());
    Open();
    const int text = view->palette().color(QPalette::Text).lightness();
    EXPECT_GT(std::abs(text - view->RowBackground(true).lightness()), 100);
    const ItemId allianz = Find("Allianz");
    const ItemId basf = Find("BASF");
    // Allianz rose (200 → 210) and BASF fell (50 → 45), so their status colours must differ. Both
    // must stay light against the dark background.
    EXPECT_GT(view->GetItemStatusColor(allianz).lightness(), 100);
    EXPECT_GT(view->GetItemStatusColor(basf).lightness(), 100);
    EXPECT_NE(view->GetItemStatusColor(allianz), view->GetItemStatusColor(basf));
    tw::test::MaybeGrab(Frame(), "list-dark");
    // The frame is destroyed while the dark palette is still set. Every check here is non-fatal,
    // so the palette is restored even after a failure.
    frame.reset();
    QApplication::setPalette(light);
}

// The pixels checked are the black corner at (0,0), the grey ring at (1,1) and (2,10), and the set
// colour in the middle at (20,10).
TEST(ColorWidgets, SwatchButtonDrawsBorderGreyRingAndColour) {
    tw::test::TestApp();
    CButtonColor button;
    button.resize(40, 20);
    button.SetColor(listview::Rgb(10, 200, 30));
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(130, 130, 130));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(130, 130, 130));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(10, 200, 30));
}

TEST(ColorWidgets, StripedListAlternatesRowsAndTakesItemColours) {
    tw::test::TestApp();
    CColoredListCtrl list;
    list.setColumnCount(2);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("row %1").arg(i), QStringLiteral("x")});
        // Only row 1 gets a non-zero stored colour; rows 0 and 2 store 0.
        item->setData(0, Qt::UserRole, i == 1 ? 0x0000FFu : 0u);
    }
    list.resize(300, 200);
    const QImage image = list.grab().toImage();
    const int h = list.visualItemRect(list.topLevelItem(0)).height();
    // The grab covers the whole widget, including its frame and header, so viewport points are
    // mapped into widget coordinates first.
    const auto at = [&](int x, int y) { return image.pixelColor(list.viewport()->mapTo(&list, QPoint(x, y))); };
    EXPECT_EQ(at(250, h / 2), QColor(235, 235, 235));
    EXPECT_EQ(at(250, h + h / 2), list.OddRowColor());
    EXPECT_EQ(at(250, 2 * h + h / 2), QColor(235, 235, 235));
    // Below the last row, the background continues in the odd-row colour.
    EXPECT_EQ(at(250, 150), list.OddRowColor());  // below the rows
    EXPECT_EQ(list.RowTextColor(1), list.palette().color(QPalette::Text));
    list.SetUseItemColors(true);
    // The stored value 0x0000FF comes out as red (255, 0, 0), so its low byte is used as red. Row
    // 0's stored 0 gives black.
    EXPECT_EQ(list.RowTextColor(1), QColor(255, 0, 0));
    EXPECT_EQ(list.RowTextColor(0), QColor(0, 0, 0));
    tw::test::MaybeGrab(list, "striped-list");
}

// The note must round-trip unchanged through SetNote and Note, including line breaks and the empty
// string.
TEST(ColorWidgets, NoteDialogHandsTheNoteBackAndForth) {
    tw::test::TestApp();
    CDlgZoomNote dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Note"));
    dialog.SetNote("first line\nsecond line");
    EXPECT_EQ(dialog.Note(), "first line\nsecond line");
    dialog.SetNote("");
    EXPECT_EQ(dialog.Note(), "");
}

}  // namespace
