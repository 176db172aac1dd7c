// The portfolio list's form on a real document: refreshes by hint, sorting, selection, status texts,
// commands and download results, with the window replaced by a recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

#include "list/PortfolioList.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ServerSettings.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/FigureItems.h"
#include "support/ListViews.h"
#include "support/ScratchFolder.h"

namespace {

using namespace listview;
using tw::test::AddPurchase;
using tw::test::AddQuotation;
using tw::test::DaysAgo;

// Records every call the list makes on its window, as counts or as the arguments passed, so tests
// can check what the list asked of the window.
class RecordingWindow : public IListWindow {
public:
    void BeginResetRows() override { ++resets; }
    void EndResetRows() override {}
    void BeginAppendRow(int) override { ++appends; }
    void EndAppendRow() override {}
    void CellsChanged(int row, int first, int last) override { changed.emplace_back(row, first, last); }
    void BeginReorderRows() override { ++reorders; }
    void EndReorderRows(const std::vector<int>&) override {}
    void EnsureVisible(int row, bool select) override { visible.emplace_back(row, select); }
    void ColumnsChanged() override { ++columnChanges; }
    void SetInvestmentSumText(const std::string& text) override { investment = text; }
    void SetSelectionSumText(const std::string& text) override { selection = text; }
    void RefreshSelectionSumText(const std::string& text) override { selection = text; }
    void SelectionChanged() override { ++selectionChanges; }
    void ShowSelection() override { ++selectionsShown; }
    // A value of std::nullopt means no timer is wanted. The last request is kept and every request
    // counted, which lets tests see one arming per refresh.
    void ArmDueTimer(std::optional<int> milliseconds) override {
        dueTimer = milliseconds;
        ++dueArmings;
    }

    // Counters for the calls whose arguments are not kept.
    int resets = 0, appends = 0, reorders = 0, columnChanges = 0, selectionChanges = 0, selectionsShown = 0;
    std::optional<int> dueTimer;
    int dueArmings = 0;
    std::vector<std::tuple<int, int, int>> changed;
    std::vector<std::pair<int, bool>> visible;
    std::string investment, selection;
};

// Each test starts from a new document with three items. Allianz was at 100 three days back and
// 110 half a day back, with 10 units bought at 100. BASF went from 50 to 45 with none held, and
// Siemens stayed at 150. The investment history is computed before the list exists, so the first
// refresh sees it.
class PortfolioListTest : public ::testing::Test {
protected:
    PortfolioListTest() {
        doc.OnNewDocument();
        allianz = Add("Allianz", 100, 110, 10);
        basf = Add("BASF", 50, 45, 0);
        siemens = Add("Siemens", 150, 150, 0);
        doc.RecomputeSumInvestValueHistory();
        list = std::make_unique<CPortfolioList>(doc, ListViewOptions::Defaults());
        list->SetWindow(&window);
        list->SetUserPort(&port);
        // The document was built with views, and pointing views at the list lets the document's
        // changes reach it. The destructor clears the pointer before the list, declared later, is
        // destroyed.
        views.list = list.get();
        // A refresh with kNoItem builds every row.
        list->OnUpdate(kNoItem);
    }
    ~PortfolioListTest() override { views.list = nullptr; }

    // The quotations lie three and half a day back. The purchase, ten days back at the earlier
    // price, is followed by RecalculateAverageInvestPrice so the item's average price reflects it.
    ItemId Add(const std::string& name, double before, double latest, double units) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        AddQuotation(*item, 3, before);
        AddQuotation(*item, 0.5, latest);
        if (units > 0) AddPurchase(*item, 10, units, before);
        item->RecalculateAverageInvestPrice();
        return doc.AddItem(std::move(item));
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int r = 0; r < list->RowCount(); ++r) names.push_back(list->Row(r).cells[0]);
        return names;
    }
    int Position(const std::string& name) const {
        const std::vector<std::string> names = Names();
        // A name not in the list gives the row count, one past the last position.
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    const ListRow& RowOf(ItemId id) const { return list->Row(list->RowOf(id)); }

    // Members are constructed in declaration order: the clock before the document and the list,
    // and views before the document that is given its address.
    tw::test::FiguresClock clock;
    tw::test::ForwardingViews views;
    CSekuroDoc doc{DocumentHooks{&views}};
    RecordingWindow window;
    tw::test::FakeListPort port;
    std::unique_ptr<CPortfolioList> list;
    ItemId allianz = kNoItem, basf = kNoItem, siemens = kNoItem;
};

// Allianz's 10 units at 110 make the total of 1100. SortItemIds with column 0 and reverse set
// gives the same order as the rows.
TEST_F(PortfolioListTest, RebuildShowsEveryItemSortedAndSelectsTheFirstRow) {
    EXPECT_EQ(list->RowCount(), doc.GetItemCount());
    // Name, descending: the reverse of the comparison.
    EXPECT_LT(Position("Siemens"), Position("BASF"));
    EXPECT_LT(Position("BASF"), Position("Allianz"));
    std::vector<ItemId> expected = doc.GetItemIds();
    doc.SortItemIds(expected, 0, true);
    for (int r = 0; r < list->RowCount(); ++r) EXPECT_EQ(list->Row(r).id, expected[static_cast<size_t>(r)]);
    ASSERT_FALSE(window.visible.empty());
    EXPECT_EQ(window.visible.back(), std::make_pair(0, true));
    EXPECT_EQ(window.investment.rfind("Total investment: 1100.00", 0), 0u) << window.investment;
    // The document's comparison reads this list's settings.
    EXPECT_EQ(&doc.GetListSettings(), list.get());
}

// Refreshing an item whose figures did not change writes no cell, moves no row and scrolls to
// nothing. AddOrUpdateItem reports false for the same reason.
TEST_F(PortfolioListTest, RewritingAnUnchangedRowWritesNoCellAndDoesNotSort) {
    list->ResetCellWrites();
    const int reorders = window.reorders;
    const size_t visible = window.visible.size();
    list->OnUpdate(basf);
    EXPECT_EQ(list->CellWrites(), 0);
    EXPECT_TRUE(window.changed.empty());
    EXPECT_EQ(window.reorders, reorders);
    EXPECT_EQ(window.visible.size(), visible);
    EXPECT_FALSE(list->AddOrUpdateItem(basf));
}

// The sort is by name, so a new close of 47 rewrites BASF's row without moving it. Sorted
// ascending by close, BASF at 47 comes before Allianz at 110, and at 500 it moves past Siemens at
// 150. A second click on the same header reverses the order.
TEST_F(PortfolioListTest, ANewQuotationRewritesItsRowAndSortsOnlyWhenTheSortColumnChanged) {
    list->ResetCellWrites();
    const int reorders = window.reorders;
    doc.AddQuotation(basf, CKurs(DaysAgo(0.1), 47), false, true);
    EXPECT_EQ(RowOf(basf).cells[3], "47.00");
    ASSERT_FALSE(window.changed.empty());
    EXPECT_EQ(std::get<0>(window.changed.front()), list->RowOf(basf));
    EXPECT_GT(list->CellWrites(), 0);
    EXPECT_EQ(window.reorders, reorders);  // sorted by name

    list->OnHeaderClick(3);  // by close, ascending
    EXPECT_FALSE(list->Options().sortReverse);
    EXPECT_LT(Position("BASF"), Position("Allianz"));
    const int sorted = window.reorders;
    doc.AddQuotation(basf, CKurs(DaysAgo(0.05), 500), false, true);
    EXPECT_GT(window.reorders, sorted);
    EXPECT_GT(Position("BASF"), Position("Siemens"));
    list->OnHeaderClick(3);
    EXPECT_TRUE(list->Options().sortReverse);
    EXPECT_LT(Position("BASF"), Position("Siemens"));
}

// The selection holds all of the 1100 invested, hence 100%, and after Allianz's close of 121 it
// shows 10 x 121 = 1210. Passing the same selection again returns false and raises no
// SelectionChanged.
TEST_F(PortfolioListTest, SelectionTextsAndChartSelection) {
    const ItemId cash = doc.FindCashAccountItem();
    EXPECT_TRUE(list->OnSelectionChanged(allianz, true, {allianz}));
    EXPECT_EQ(window.selection, "Current selection's investment volume: 1100.00 (100.00% of total investment)");
    EXPECT_EQ(list->ChartSelection(), std::vector<ItemId>{allianz});
    // Its figures change, the selection stays: the volume follows them.
    doc.AddQuotation(allianz, CKurs(DaysAgo(0.1), 121), false, true);
    EXPECT_EQ(window.selection, "Current selection's investment volume: 1210.00 (100.00% of total investment)");
    const int changes = window.selectionChanges;
    EXPECT_FALSE(list->OnSelectionChanged(allianz, true, {allianz}));
    EXPECT_EQ(window.selectionChanges, changes);

    EXPECT_TRUE(list->OnSelectionChanged(basf, true, {basf}));
    EXPECT_EQ(window.selection, "Ready");  // holds nothing
    // The cash account drops out of the chart selection when another item is selected beside it,
    // and stays in it when alone.
    list->OnSelectionChanged(cash, true, {cash, basf});
    EXPECT_EQ(list->ChartSelection(), std::vector<ItemId>{basf});
    list->OnSelectionChanged(cash, true, {cash});
    EXPECT_EQ(list->ChartSelection(), std::vector<ItemId>{cash});
    list->OnSelectionChanged(kNoItem, false, {});
    EXPECT_EQ(window.selection, "Ready");
}

// Deleting an item removes its row and takes it out of the selection and the focus.
TEST_F(PortfolioListTest, DeletedItemsLeaveRowsAndSelection) {
    list->OnSelectionChanged(basf, true, {allianz, basf});
    doc.DeleteItem(basf);
    EXPECT_EQ(list->RowOf(basf), -1);
    EXPECT_EQ(list->RowCount(), doc.GetItemCount());
    EXPECT_EQ(list->SelectedItems(), std::vector<ItemId>{allianz});
    EXPECT_NE(list->FocusedItem(), basf);
}

// Allianz's new close of 121 times 10 units is both its value cell and the total.
TEST_F(PortfolioListTest, TotalFollowsTheInvestmentHistoryWhenAHoldingMoves) {
    doc.AddQuotation(allianz, CKurs(DaysAgo(0.01), 121), false, true);
    EXPECT_EQ(window.investment.rfind("Total investment: 1210.00", 0), 0u) << window.investment;
    EXPECT_EQ(RowOf(allianz).cells[10], "1210.00");
}

// Toggling percent switches the change cells to nominal, and each decimals command moves the
// places by one: 2 to 3, then down to 1.
TEST_F(PortfolioListTest, ViewCommandsChangeOptionsAndRows) {
    EXPECT_EQ(RowOf(allianz).cells[6], "+10.00% (3 Days)");
    list->OnCommand(cmd::kTogglePercent);
    EXPECT_EQ(RowOf(allianz).cells[6], "+10.00 (3 Days)");
    list->OnCommand(cmd::kIncreaseDecimals);
    EXPECT_EQ(RowOf(allianz).cells[3], "110.000");
    list->OnCommand(cmd::kDecreaseDecimals);
    list->OnCommand(cmd::kDecreaseDecimals);
    EXPECT_EQ(RowOf(allianz).cells[3], "110.0") << "one decimal less, twice";

    // Every show/hide command is offered, the name's too.
    const int name = 32888;
    // The command ids are used as plain numbers here; the checks show 32888 toggling column 0, and
    // 32919 and 32920 choosing the time frame.
    EXPECT_TRUE(list->CommandStateOf(name, {}).enabled);
    EXPECT_TRUE(list->CommandStateOf(name, {}).checked);
    list->OnCommand(name);
    EXPECT_FALSE(list->Options().IsColumnShown(0));
    list->OnCommand(name);

    const int hideLast = 32895;
    EXPECT_FALSE(list->CommandStateOf(hideLast, {}).checked);
    // After this command the item reads checked and column 7's width is 129.
    list->OnCommand(hideLast);
    EXPECT_TRUE(list->CommandStateOf(hideLast, {}).checked);
    EXPECT_EQ(list->Options().widths[7], 129);
    EXPECT_TRUE(list->CommandStateOf(32919, {}).checked);  // 1 Year
    // Choosing 32920 sets 730 days and moves the check from 32919, so only one time frame is
    // checked at a time.
    list->OnCommand(32920);
    EXPECT_EQ(list->TimeFrameDays(), 730);
    EXPECT_TRUE(list->CommandStateOf(32920, {}).checked);
    EXPECT_FALSE(list->CommandStateOf(32919, {}).checked);
}

// With nothing selected the update commands are disabled, and running one anyway makes the port
// report No items!.
TEST_F(PortfolioListTest, CommandStatesFollowTheSelection) {
    list->OnSelectionChanged(kNoItem, false, {});
    EXPECT_FALSE(list->CommandStateOf(cmd::kUpdateQuotation, {}).enabled);
    EXPECT_FALSE(list->CommandStateOf(cmd::kTestQuotationUpdate, {}).enabled);
    list->OnCommand(cmd::kUpdateQuotation);
    EXPECT_EQ(port.messages, std::vector<std::string>{"No items!"});

    list->OnSelectionChanged(basf, true, {basf});
    EXPECT_TRUE(list->CommandStateOf(cmd::kUpdateQuotation, {}).enabled);
    EXPECT_TRUE(list->CommandStateOf(cmd::kTestQuotationUpdate, {}).enabled);
    EXPECT_FALSE(list->CommandStateOf(cmd::kRecalculateHistory, {}).enabled);
    const ItemId history = doc.FindInvestmentHistoryItem();
    // The investment history item enables recalculating the history and still allows an update,
    // while deleting stays disabled for it.
    list->OnSelectionChanged(history, true, {history});
    EXPECT_TRUE(list->CommandStateOf(cmd::kRecalculateHistory, {}).enabled);
    EXPECT_TRUE(list->CommandStateOf(cmd::kUpdateQuotation, {}).enabled);
    // A built-in item alone can be copied, not deleted.
    EXPECT_FALSE(list->CommandStateOf(cmd::kDeleteItem, {}).enabled);
    EXPECT_TRUE(list->CommandStateOf(cmd::kEditCopy, {}).enabled);

    // The context reports the row count, one selected row and a focused row.
    FrameCommandContext context;
    list->FillCommandContext(context);
    EXPECT_EQ(context.listRows, list->RowCount());
    EXPECT_EQ(context.selectedRows, 1);
    EXPECT_TRUE(context.focusedRowExists);
}

// A finished download not marked as a report is stored: BASF's close becomes 46.00 and no message
// appears. A reported result is only shown, so the count stays at 3: the fixture's two quotations
// and the stored 46.
TEST_F(PortfolioListTest, DownloadResultsAreStoredOrShown) {
    auto record = std::make_unique<DownloadStatusRecord>();
    record->m_nState = DOWNLOAD_FINISHED;
    record->m_nJobId = basf;
    record->m_szItemName = "BASF";
    record->m_pKurs = std::make_unique<CKurs>(DaysAgo(0.1), 46);
    list->OnDownloadResult(std::move(record));
    EXPECT_EQ(RowOf(basf).cells[3], "46.00");
    EXPECT_TRUE(port.messages.empty());

    record = std::make_unique<DownloadStatusRecord>();
    record->m_bReport = true;
    record->m_nState = DOWNLOAD_FINISHED;
    record->m_nJobId = basf;
    record->m_szItemName = "BASF";
    record->m_pKurs = std::make_unique<CKurs>(tw::DateTime(2024, 6, 14, 17, 30, 0), 12.5);
    list->OnDownloadResult(std::move(record));
    ASSERT_EQ(port.messages.size(), 1u);
    // The value is shown with four decimals and the date in the form of ctime.
    EXPECT_EQ(port.messages[0], "Quotation for 'BASF':\nValue: 12.5000\nDate/Time: Fri Jun 14 17:30:00 2024");
    EXPECT_EQ(port.icons[0], INotifier::kInformation);
    EXPECT_EQ(doc.GetItem(basf)->GetQuotationCount(), 3);  // a test stores nothing

    record = std::make_unique<DownloadStatusRecord>();
    record->m_bReport = true;
    record->m_nState = DOWNLOAD_ERROR;
    record->m_szItemName = "BASF";
    record->m_szURL = "http://127.0.0.1/q";
    record->m_szMessage = "Error: Timeout!";
    // An error names the item, the URL and the error text, and there is no quotation to store.
    list->OnDownloadResult(std::move(record));
    EXPECT_EQ(port.messages.back(), "Download error:\nItem: BASF\nURL: http://127.0.0.1/q\nError: Timeout!");

    record = std::make_unique<DownloadStatusRecord>();
    record->m_bReport = true;
    record->m_nState = DOWNLOAD_TEXT_NOT_FOUND;
    record->m_szItemName = "BASF";
    record->m_szExtractionError = "Error: Text not found!";
    list->OnDownloadResult(std::move(record));
    EXPECT_EQ(port.messages.back(), "Quotation for 'BASF' not found!\nError: Text not found!");
    EXPECT_EQ(port.icons.back(), INotifier::kNoIcon);
}

// The rate item is Siemens, whose close at 9:00 on the 15th is 150, so the product is 2 x 150 =
// 300.
TEST_F(PortfolioListTest, TestOfAConvertedItemShowsTheRate) {
    // The request names the rate item it converts by (the item's own, or its sheet's before OK).
    DownloadStatusRecord record;
    record.m_nRateItem = siemens;
    record.m_bReport = true;
    record.m_nState = DOWNLOAD_FINISHED;
    record.m_nJobId = basf;
    record.m_szItemName = "BASF";
    record.m_pKurs = std::make_unique<CKurs>(tw::DateTime(2024, 6, 15, 9, 0, 0), 2);
    INotifier::Icon icon = INotifier::kNoIcon;
    EXPECT_EQ(list->DownloadResultMessage(record, icon),
              "Quotation for 'BASF':\nValue: 2.0000 x (Currency: 150.0000) = 300.0000\nDate/Time: Sat Jun 15 09:00:00 2024");
    // No rate before the quotation: a rate of 0.
    record.m_pKurs->m_date = tw::DateTime(2020, 1, 1, 9, 0, 0);
    EXPECT_NE(list->DownloadResultMessage(record, icon).find("x (Currency: 0.0000) = 0.0000"), std::string::npos);
}

// ---------------------------------------------------------------- behaviours a user would miss

TEST_F(PortfolioListTest, ARenamedItemIsSortedAgain) {
    // By name descending, Zalando must move ahead of Siemens once the rename is refreshed.
    ASSERT_LT(Position("Siemens"), Position("BASF")) << "by name, descending";
    doc.GetItem(basf)->m_strName = "Zalando";
    list->OnUpdate(basf);
    EXPECT_LT(Position("Zalando"), Position("Siemens"));
}

TEST_F(PortfolioListTest, ARefreshArrivingDuringAnotherIsServedAfterIt) {
    // The totals of one refresh store a new history value, whose refresh comes while the first runs.
    class NestingWindow : public RecordingWindow {
    public:
        // The nested refresh starts from inside the first refresh's call to set the total text,
        // and the hook is moved out before it runs.
        void SetInvestmentSumText(const std::string& text) override {
            RecordingWindow::SetInvestmentSumText(text);
            if (!nest) return;
            auto run = std::move(nest);
            run();
        }
        std::function<void()> nest;
    } nesting;
    list->SetWindow(&nesting);
    // Siemens gets a new close of 160, and its refresh is requested while the BASF refresh is
    // still running.
    nesting.nest = [this] {
        AddQuotation(*doc.GetItem(siemens), 0.1, 160);
        list->OnUpdate(siemens);
    };
    list->OnUpdate(basf);
    // After the outer refresh returns, Siemens' row must show the close from the nested one.
    EXPECT_EQ(RowOf(siemens).cells[3], "160.00") << "not lost";
    // nesting is a local of this test, so the list is set back to the fixture's window before
    // nesting goes out of scope.
    list->SetWindow(&window);
}

TEST_F(PortfolioListTest, ItemsOfThePreviousPortfolioLeaveTheChartSelection) {
    list->OnSelectionChanged(basf, true, {basf, allianz});
    ASSERT_EQ(list->ChartSelection().size(), 2u);
    // A new document rebuilds every row, so the selection, the chart selection and the focus lose
    // the items of the old one.
    doc.OnNewDocument();  // another portfolio: every row is rebuilt
    EXPECT_TRUE(list->ChartSelection().empty());
    EXPECT_TRUE(list->SelectedItems().empty());
    EXPECT_EQ(list->FocusedItem(), kNoItem);
}

// The total becomes 10 x 121 = 1210 after the history's previous 1100, so (1210 - 1100) x 100 /
// 1100 = +10.00%. The expected text is also built from the history's own last two entries.
TEST_F(PortfolioListTest, TheTotalInvestmentTellsTheChangeSinceTheLastValueInPercent) {
    doc.AddQuotation(allianz, CKurs(DaysAgo(0.01), 121), false, true);
    const CSekuro* history = doc.GetItem(doc.FindInvestmentHistoryItem());
    CKurs last;
    CKurs previous;
    ASSERT_TRUE(history->GetLastQuotation(last));
    ASSERT_TRUE(history->GetPreviousToLastQuotation(previous));
    ASSERT_NE(previous.m_dClose, last.m_dClose);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Total investment: %.2f (Last: %+.2f%%)", last.m_dClose,
                  (last.m_dClose - previous.m_dClose) * 100 / previous.m_dClose);
    EXPECT_EQ(window.investment, expected);
    EXPECT_EQ(window.investment, "Total investment: 1210.00 (Last: +10.00%)");
}

// Four BASF units bought at 50 add 4 x 45 = 180 to Allianz's 1100, giving 1280.
TEST_F(PortfolioListTest, AfterAChangeThatMovesTheValueDateBackEveryFigureIsTheValueNow) {
    // BASF held too, and the history rebuilt: its last entry is dated now, after every quotation.
    CSekuro& held = *doc.GetItem(basf);
    AddPurchase(held, 10, 4, 50);
    held.RecalculateAverageInvestPrice();
    doc.RecomputeSumInvestValueHistory();
    list->OnSelectionChanged(basf, true, {basf});
    ASSERT_EQ(window.investment.rfind("Total investment: 1280.00", 0), 0u) << window.investment;

    // Without Allianz, BASF's 4 x 45 = 180 is the total. Three days back the history held 10 x 100
    // + 4 x 50 = 1200, so (180 - 1200) / 1200 gives -85.00%.
    doc.DeleteItems({allianz});
    // What BASF's row adds up to; the last value before is the 1200 of three days ago.
    EXPECT_EQ(RowOf(basf).cells[10], "180.00");
    EXPECT_EQ(window.investment, "Total investment: 180.00 (Last: -85.00%)");
    EXPECT_EQ(window.selection, "Current selection's investment volume: 180.00 (100.00% of total investment)");
    EXPECT_EQ(RowOf(doc.FindInvestmentHistoryItem()).cells[3], "180.00");
}

TEST_F(PortfolioListTest, AHistoryThatEndsOnAnotherValueShowsTheValueNowOnTheNextRefresh) {
    // As a portfolio saved with a stale total holds it: dated now, later than every quotation.
    CSekuro& history = *doc.GetItem(doc.FindInvestmentHistoryItem());
    CKurs last;
    ASSERT_TRUE(history.GetLastQuotation(last));
    // The last history entry is overwritten with 1300, which no holding adds up to; the next
    // refresh must show the value now, 1100, instead.
    last.m_dClose = 1300;
    history.ReplaceQuotationAt(history.GetQuotationCount() - 1, last);
    list->OnUpdate(kNoItem);
    EXPECT_EQ(window.investment.rfind("Total investment: 1100.00", 0), 0u) << window.investment;
}

TEST_F(PortfolioListTest, ACloseThatIsNoNumberLeavesTheListAtRestWithFiniteFigures) {
    // As a file written elsewhere may hold them. Allianz holds 10 at 110 (100 three days ago); the
    // rebuilt history ends on 1000, 1100, 1100 (dated now).
    enum Where { kLatestClose = 1, kLastEntry = 2, kEntryBeforeLast = 4 };
    struct Case {
        const char* name;
        int where;
        const char* total;
    };
    const std::vector<Case> cases = {
        {"the holding's latest close", kLatestClose, "Total investment: 1100.00 (Last: +0.00%)"},
        {"the history's last entry", kLastEntry, "Total investment: 1100.00 (Last: +10.00%)"},
        {"both", kLatestClose | kLastEntry, "Total investment: 1100.00 (Last: +10.00%)"},
        {"the history's entry before its last", kEntryBeforeLast, "Total investment: 1100.00 (Last: +10.00%)"},
    };
    // views.bound caps the refreshes the fake allows and views.refreshes counts them, so an
    // endless chain of refreshes shows up as reaching the bound.
    views.bound = 100;
    // Each figure, NaN and both infinities, is tried in each place.
    for (const double figure : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(figure));
            // Every case starts a new document, so the damage of one case does not carry into the
            // next.
            doc.OnNewDocument();
            allianz = Add("Allianz", 100, 110, 10);
            doc.RecomputeSumInvestValueHistory();
            const ItemId historyId = doc.FindInvestmentHistoryItem();
            CSekuro& history = *doc.GetItem(historyId);
            std::vector<double> closes;
            for (const CKurs& k : history.GetQuotationListCopy()) closes.push_back(k.m_dClose);
            // The rebuilt history holds 10 x 100 = 1000 three days back, 10 x 110 = 1100 half a
            // day back, and 1100 now.
            ASSERT_EQ(closes, (std::vector<double>{1000, 1100, 1100}));
            if (c.where & kLatestClose) AddQuotation(*doc.GetItem(allianz), 0.2, figure);
            for (const int back : {1, 2}) {
                if (!(c.where & (back == 1 ? kLastEntry : kEntryBeforeLast))) continue;
                CKurs entry = *history.GetQuotationAt(history.GetQuotationCount() - back);
                entry.m_dClose = figure;
                history.ReplaceQuotationAt(history.GetQuotationCount() - back, entry);
            }
            list->OnSelectionChanged(allianz, true, {allianz});
            views.refreshes = 0;

            // Whatever was damaged, the figures shown are the finite 1100 of 10 units at 110.
            list->OnUpdate(kNoItem);  // as after opening the file

            EXPECT_LT(views.refreshes, views.bound) << "never came to rest";
            EXPECT_EQ(window.investment, c.total);
            EXPECT_EQ(window.selection, "Current selection's investment volume: 1100.00 (100.00% of total investment)");
            EXPECT_EQ(RowOf(historyId).cells[3], "1100.00");
            EXPECT_EQ(RowOf(allianz).cells[10], "1100.00");
            const int refreshes = views.refreshes;
            // With the list at rest, a second full refresh must request no further refresh.
            list->OnUpdate(kNoItem);
            EXPECT_EQ(views.refreshes, refreshes) << "a second refresh stores nothing";
            // The damaged close itself is left in the item; only what is shown and stored stays
            // finite.
            if (c.where & kLatestClose) {
                CKurs latest;
                ASSERT_TRUE(doc.GetItem(allianz)->GetLastQuotation(latest));
                EXPECT_TRUE(std::isnan(figure) ? std::isnan(latest.m_dClose) : latest.m_dClose == figure)
                    << "the holding keeps the close it was given, not " << latest.m_dClose;
            }
        }
    }
}

// Each case either empties the history or changes the holdings. The total shown must then also be
// stored as the history's last entry. The cases run in order on one document and fixture.
TEST_F(PortfolioListTest, WithoutHistoryEntriesTheTotalIsTheValueNowAndIsStored) {
    const auto history = [this] { return doc.GetItem(doc.FindInvestmentHistoryItem()); };
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* total;
    };
    const std::vector<Case> cases = {
        {"every entry of the history deleted", [&] { doc.DeleteAllQuotations(doc.FindInvestmentHistoryItem()); },
         "1100.00"},
        {"a history saved without entries",
         [&] {
             history()->DeleteAllQuotations();
             list->OnUpdate(kNoItem);
         },
         "1100.00"},
        {"a buy dated ahead that came due",
         [&] {
             // Buying 10 at 212.92 two days ahead counts for nothing until the clock passes that
             // moment, and then gives 10 x 212.92 = 2129.20. A close of 220 at 2.9 days ahead,
             // already past for the moved clock, makes 2200.00.
             doc.OnNewDocument();
             const ItemId id = doc.AddItem(std::make_unique<CSekuro>());
             doc.AddQuotation(id, CKurs(DaysAgo(1), 212.92), false, true);
             doc.AddTransaction(id, CTransaction(CTransaction::kBuy, DaysAgo(-2), 10, 212.92, 0,
                                                 CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
             EXPECT_EQ(window.investment, "Total investment: 0.00");
             clock.Set(tw::test::DaysAgo(-3));
             list->OnUpdate(kNoItem);
             EXPECT_EQ(window.investment, "Total investment: 2129.20");
             doc.AddQuotation(id, CKurs(DaysAgo(-2.9), 220), false, true);
         },
         "2200.00"},
        {"a sale without a buy",
         [&] {
             doc.OnNewDocument();
             const ItemId id = doc.AddItem(std::make_unique<CSekuro>());
             // Selling 8 units with none bought leaves -8 units, so the close of 273.74 gives -8 x
             // 273.74 = -2189.92.
             doc.AddTransaction(id, CTransaction(CTransaction::kSell, DaysAgo(1), 8, 250, 0,
                                                 CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
             doc.AddQuotation(id, CKurs(DaysAgo(0.5), 273.74), false, true);
         },
         "-2189.92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(window.investment.rfind(std::string("Total investment: ") + c.total, 0), 0u) << window.investment;
        CKurs stored;
        EXPECT_TRUE(history()->GetLastQuotation(stored));
        EXPECT_EQ(FormatNumberGrouped("%4.2lf", stored.m_dClose), c.total) << "stored";
        // The third case moves the clock ahead, so it is set back to the fixed now after every
        // case.
        clock.Set(tw::test::FiguresNow());
    }
}

// Builds a transaction with the same remaining arguments the cases above pass: 0, no recurrence,
// false, an empty date and an empty text.
CTransaction Trade(int type, tw::DateTime date, double units, double price) {
    return CTransaction(type, date, units, price, 0, CTransaction::kNoRecurrence, false, tw::DateTime(), "");
}

// A quotation, a buy and a sale dated ahead each show when they come due, with no change to wake the list:
// it asks its window for one timer to the earliest of them, and again after every refresh.
TEST_F(PortfolioListTest, WhatIsDatedAheadShowsWhenItComesDue) {
    // Milliseconds in a day, the unit of the timer.
    constexpr int kDay = 86'400'000;
    const auto total = [this] { return window.investment.substr(0, window.investment.find(" (")); };
    const auto stored = [this] {
        CKurs last;
        doc.GetItem(doc.FindInvestmentHistoryItem())->GetLastQuotation(last);
        return FormatNumberGrouped("%4.2lf", last.m_dClose);
    };
    EXPECT_FALSE(list->NextDueMoment());
    EXPECT_FALSE(window.dueTimer) << "nothing dated ahead, nothing to wait for";

    // The earliest of these is the quotation one day ahead, so the timer is armed for one day.
    // Until then the total stays 1100 and BASF holds no units.
    doc.AddQuotation(allianz, CKurs(DaysAgo(-1), 120), false, true);
    doc.AddTransaction(basf, Trade(CTransaction::kBuy, DaysAgo(-2), 20, 45));
    doc.AddTransaction(allianz, Trade(CTransaction::kSell, DaysAgo(-5), 4, 120));
    doc.AddQuotation(siemens, CKurs(tw::DateTime(9999, 12, 31, 23, 0, 0), 1), false, true);
    EXPECT_EQ(list->NextDueMoment(), DaysAgo(-1));
    EXPECT_EQ(window.dueTimer, kDay);
    EXPECT_EQ(total(), "Total investment: 1100.00");
    EXPECT_EQ(RowOf(basf).cells[9], "0.00");

    // Fired early (the clock was set back meanwhile): nothing is written, the rest is waited for.
    clock.Set(DaysAgo(-0.5));
    // Firing at half a day, before anything is due, writes nothing and asks for the remaining half
    // day.
    list->ResetCellWrites();
    list->OnDueMoment();
    EXPECT_EQ(list->CellWrites(), 0);
    EXPECT_EQ(window.dueTimer, kDay / 2);

    // The quotation of 120 comes due: 10 x 120 = 1200 is shown and stored, and the buy one day
    // later sets the next timer.
    clock.Set(DaysAgo(-1));
    list->OnDueMoment();
    EXPECT_EQ(RowOf(allianz).cells[3], "120.00");
    EXPECT_EQ(RowOf(allianz).cells[10], "1200.00");
    EXPECT_EQ(total(), "Total investment: 1200.00");
    EXPECT_EQ(stored(), "1200.00");
    EXPECT_EQ(window.dueTimer, kDay);

    // A buy counts from its moment on: the units, the value and the total.
    clock.Set(DaysAgo(-2).AddSeconds(30));
    // The buy of 20 at 45 counts from its moment: 20 x 45 = 900, and 1200 + 900 = 2100. The next
    // due moment is the sale three days ahead, less the 30 seconds already past.
    list->OnDueMoment();
    EXPECT_EQ(RowOf(basf).cells[9], "20.00");
    EXPECT_EQ(RowOf(basf).cells[10], "900.00");
    EXPECT_EQ(total(), "Total investment: 2100.00");
    EXPECT_EQ(stored(), "2100.00");
    EXPECT_EQ(window.dueTimer, 3 * kDay - 30'000);

    // A sale deleted before it comes due is waited for no more; what lies beyond a timer's reach is waited
    // for as far as it reaches, and again from there.
    doc.DeleteTransactionAt(allianz, 1);
    // With the sale gone, the next due moment is the quotation in year 9999. That is farther than
    // an int of milliseconds reaches, so the timer is armed for std::numeric_limits<int>::max().
    EXPECT_EQ(window.dueTimer, std::numeric_limits<int>::max());
    // Advancing the clock by that reach, in whole seconds, fires the timer long before 9999, so
    // nothing is written and the same maximal timer is armed again.
    clock.Set(DaysAgo(-2).AddSeconds(30 + std::numeric_limits<int>::max() / 1000));
    list->ResetCellWrites();
    list->OnDueMoment();
    EXPECT_EQ(list->CellWrites(), 0);
    EXPECT_EQ(window.dueTimer, std::numeric_limits<int>::max());
    EXPECT_EQ(total(), "Total investment: 2100.00");
    // Deleting the far quotation leaves nothing ahead, so no timer is requested.
    doc.DeleteQuotationAt(siemens, doc.GetItem(siemens)->GetQuotationCount() - 1);
    EXPECT_FALSE(window.dueTimer);
}

// Many items coming due at one moment are written in one refresh, with one timer armed after it.
TEST_F(PortfolioListTest, ManyItemsComingDueTogetherAreWrittenInOneRefresh) {
    // Item i gets a close of 10 one day back and 20 at min(i + 1, 101) hours ahead. Items 0 to 99
    // come due one hour apart, and items 100 to 199 all at 101 hours.
    std::vector<ItemId> ids;
    for (int i = 0; i < 200; ++i) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Item " + std::to_string(i);
        AddQuotation(*item, 1, 10);
        // Each an hour after the one before, and the second half all at one moment.
        item->AddOrUpdateQuotation(CKurs(DaysAgo(-std::min(i + 1, 101) / 24.0), 20), false);
        ids.push_back(doc.AddItem(std::move(item)));
    }
    // The first item comes due in one hour, 3,600,000 ms.
    EXPECT_EQ(window.dueTimer, 3'600'000);
    // At 101 hours every item is due at once.
    clock.Set(DaysAgo(-101 / 24.0));
    const int armings = window.dueArmings;
    const int resets = window.resets;
    window.changed.clear();
    list->OnDueMoment();
    for (ItemId id : ids) EXPECT_EQ(RowOf(id).cells[3], "20.00");
    // One refresh arms one timer, and with nothing left ahead it asks for none. It reports 200
    // cell changes, as many as there are items, and no reset.
    EXPECT_EQ(window.dueArmings, armings + 1);
    EXPECT_FALSE(window.dueTimer);
    EXPECT_EQ(window.resets, resets) << "only the rows that came due are written";
    EXPECT_EQ(window.changed.size(), 200u);
}

// The item carries its own server settings, but the test update follows the settings saved under
// the name the item gives, Loopback. These are read from a registry kept in a scratch file.
TEST(PortfolioListTestUpdate, ATestUpdateUsesTheTemplateTheItemNames) {
    tw::test::ScratchFolder dir;
    tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
    ServerSettings named;
    // The saved URL's [&symbol] is filled with the item's symbol, BAS, which is what the final
    // check expects.
    named.URL = "file://" + dir.File("named-[&symbol].html");
    named.Text_before_Value = "Price:";
    ASSERT_TRUE(SaveServerSettings("Loopback", named));

    tw::test::SinkFrame frame;
    DocumentHooks hooks;
    hooks.frame = &frame;
    CSekuroDoc doc(hooks);
    doc.OnNewDocument();
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "BASF";
    item->m_strSymbol = "BAS";
    item->m_serverSettings.name = "Loopback";
    item->m_serverSettings.URL = "file://" + dir.File("embedded.html");  // the copy the item carries
    const ItemId id = doc.AddItem(std::move(item));
    CPortfolioList list(doc, ListViewOptions::Defaults());
    list.OnUpdate(kNoItem);
    list.OnSelectionChanged(id, true, {id});
    ASSERT_TRUE(list.OnCommand(cmd::kTestQuotationUpdate));
    std::string url;
    // Each wait lasts up to 30 seconds. The loop keeps the URL of the latest record and ends on a
    // final state or when a wait returns nothing.
    while (auto record = frame.sink->WaitPop(std::chrono::seconds(30))) {
        url = record->m_szURL;
        if (IsFinalDownloadState(record->m_nState)) break;
    }
    // The download threads are stopped before the check and before the document goes out of scope.
    doc.StopDownloadThreads();
    EXPECT_EQ(url, "file://" + dir.File("named-BAS.html"));
    // The registry is reset so later tests do not use this test's file.
    tw::SetRegistryForTesting(nullptr);
}

}  // namespace
