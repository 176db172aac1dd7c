// The item sheet's form: which pages each kind of item shows and where the sheet starts, and the rule
// that only pages the user has seen give their values back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dialogs/ItemSheet.h"

namespace {

using enum PageId;

// A page that records what the sheet does to it and gives back what the test tells it to.
class StubPage : public ItemPageForm {
public:
    // When write is given, WriteBack applies it to the values. When write is left empty, the page
    // gives nothing back.
    StubPage(ItemSheetForm& sheet, PageId id, std::function<void(ItemSheetValues&)> write = {})
        : ItemPageForm(sheet), m_id(id), m_write(std::move(write)) {}
    PageId Id() const override { return m_id; }
    // Keeps the name it was filled with, so a test can see which values the sheet handed each page
    // as it was added.
    void Fill(const ItemSheetValues& values) override { filledName = values.name; }
    void OnFirstShow() override { ++firstShows; }
    void WriteBack(ItemSheetValues& values) const override {
        if (m_write) m_write(values);
    }
    void OnSheetChange(SheetChange change) override { changes.push_back(change); }

    std::string filledName;
    int firstShows = 0;
    std::vector<SheetChange> changes;

private:
    PageId m_id;
    std::function<void(ItemSheetValues&)> m_write;
};

ItemSheetValues Named(const std::string& name) {
    ItemSheetValues v;
    v.name = name;
    return v;
}

// Adds a page, expecting the sheet to accept it, and returns it. The sheet owns the page, so the
// reference lasts only as long as the sheet.
StubPage& Add(ItemSheetForm& sheet, PageId id, std::function<void(ItemSheetValues&)> write = {}) {
    auto page = std::make_unique<StubPage>(sheet, id, std::move(write));
    StubPage& ref = *page;
    EXPECT_TRUE(sheet.AddPage(std::move(page)));
    return ref;
}

TEST(ItemSheet, StartPageByKindAndNumber) {
    // The opener's page numbers (0 General .. 4 Investment) and where they land once every page exists.
    struct Case {
        ItemKind kind;
        int number;
        PageId page;
        int index;
    };
    // The investment history has no General page, so its numbers 0 and 2 both start on Chart. A
    // cash account's 3 and 4 both start on Statement. An unknown number such as 9 starts on Chart.
    const Case cases[] = {
        {ItemKind::kOrdinary, 0, kGeneral, 0},           {ItemKind::kOrdinary, 1, kCurrencyConversion, 1},
        {ItemKind::kOrdinary, 2, kChart, 2},             {ItemKind::kOrdinary, 3, kQuotations, 3},
        {ItemKind::kOrdinary, 4, kInvestment, 4},        {ItemKind::kInvestmentHistory, 0, kChart, 0},
        {ItemKind::kInvestmentHistory, 2, kChart, 0},    {ItemKind::kInvestmentHistory, 3, kQuotations, 1},
        {ItemKind::kInvestmentHistory, 4, kTransactions, 2}, {ItemKind::kCashAccount, 0, kChart, 0},
        {ItemKind::kCashAccount, 2, kChart, 0},          {ItemKind::kCashAccount, 3, kStatement, 1},
        {ItemKind::kCashAccount, 4, kStatement, 1},      {ItemKind::kCashAccount, 9, kChart, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " page " << c.number);
        EXPECT_EQ(StartPageOf(c.kind, c.number), c.page);
        // The sheet is made before any of its pages exists; StartIndex is read only after all of
        // them are added.
        ItemSheetForm sheet({nullptr, kNoItem, c.kind, -1}, {}, StartPageOf(c.kind, c.number));
        // Pages arrive in any order; the sheet puts them in the kind's.
        const std::vector<PageId>& order = PageOrder(c.kind);
        // Adding the pages in reverse checks that the sheet orders them by PageOrder and not by
        // arrival.
        for (auto it = order.rbegin(); it != order.rend(); ++it) Add(sheet, *it);
        EXPECT_EQ(sheet.PageCount(), static_cast<int>(order.size()));
        for (int i = 0; i < sheet.PageCount(); ++i) EXPECT_EQ(sheet.Page(i).Id(), order[static_cast<size_t>(i)]);
        EXPECT_EQ(sheet.StartIndex(), c.index);
    }
}

TEST(ItemSheet, PagesTheKindDoesNotShowAreRefusedAndAMissingStartPageFallsBackToTheFirst) {
    ItemSheetForm cash({nullptr, kNoItem, ItemKind::kCashAccount, -1}, {}, kStatement);
    // A cash account shows no General or Investment page, so both are refused, as is a second
    // Advanced page further down.
    EXPECT_FALSE(cash.AddPage(std::make_unique<StubPage>(cash, kGeneral)));
    EXPECT_FALSE(cash.AddPage(std::make_unique<StubPage>(cash, kInvestment)));
    Add(cash, kAdvanced);
    EXPECT_FALSE(cash.AddPage(std::make_unique<StubPage>(cash, kAdvanced)));
    EXPECT_EQ(cash.PageCount(), 1);
    EXPECT_EQ(cash.StartIndex(), 0);  // the statement page does not exist (yet)
    Add(cash, kStatement);
    // Statement comes before Advanced in the cash account's order. It therefore takes index 0 and
    // is the start page there, while Advanced moves to 1.
    EXPECT_EQ(cash.StartIndex(), 0);
    EXPECT_EQ(cash.IndexOf(kAdvanced), 1);
}

TEST(ItemSheet, OnlyShownPagesGiveTheirValuesBack) {
    ItemSheetForm sheet({nullptr, kNoItem, ItemKind::kOrdinary, -1}, Named("Gold"), kGeneral);
    StubPage& general = Add(sheet, kGeneral, [](ItemSheetValues& v) { v.name = "Silver"; });
    StubPage& chart = Add(sheet, kChart, [](ItemSheetValues& v) { v.properties.chart.m_bChartGrid = 7; });
    EXPECT_EQ(general.filledName, "Gold");
    EXPECT_EQ(chart.filledName, "Gold");

    // Pages that are added but not yet shown leave the opening name, Gold, in the collected
    // values.
    EXPECT_EQ(sheet.CollectValues().name, "Gold");
    sheet.ShowPage(sheet.IndexOf(kGeneral));
    // Showing the same page a second time does not run OnFirstShow again.
    sheet.ShowPage(sheet.IndexOf(kGeneral));
    EXPECT_EQ(general.firstShows, 1);
    EXPECT_EQ(chart.firstShows, 0);
    const ItemSheetValues values = sheet.CollectValues();
    EXPECT_EQ(values.name, "Silver");
    // Chart was never shown, so its grid value of 7 is not collected and the default 0 stays. The
    // opening values still say Gold while the collected ones say Silver.
    EXPECT_EQ(values.properties.chart.m_bChartGrid, 0);
    EXPECT_EQ(sheet.OpeningValues().name, "Gold");
}

TEST(ItemSheet, ChangesReachShownPagesButTheSourceAndThenTheWindow) {
    ItemSheetForm sheet({nullptr, kNoItem, ItemKind::kOrdinary, -1}, Named("Gold"), kGeneral);
    StubPage& general = Add(sheet, kGeneral);
    StubPage& quotes = Add(sheet, kQuotations);
    StubPage& invest = Add(sheet, kInvestment);
    std::vector<SheetChange> heard;
    sheet.SetChangeListener([&](SheetChange c) { heard.push_back(c); });
    sheet.ShowPage(sheet.IndexOf(kQuotations));
    sheet.ShowPage(sheet.IndexOf(kGeneral));

    // quotes is the source of the change and invest has not been shown, so only general hears it.
    sheet.NotifyChange(SheetChange::kQuotations, &quotes);
    EXPECT_EQ(general.changes, std::vector<SheetChange>{SheetChange::kQuotations});
    EXPECT_TRUE(quotes.changes.empty());
    EXPECT_TRUE(invest.changes.empty());  // not shown yet: it reads afresh when it is

    EXPECT_EQ(sheet.Title(), "Properties of Gold");
    sheet.SetTitleName("");
    EXPECT_EQ(sheet.Title(), "Properties of ");
    // The leading space of " Cash Account" is not doubled after "Properties of".
    sheet.SetTitleName(" Cash Account");
    EXPECT_EQ(sheet.Title(), "Properties of Cash Account");
    sheet.RequestEnd(SheetEnd::kOkThenUpdate);
    EXPECT_EQ(sheet.EndRequest(), SheetEnd::kOkThenUpdate);
    // The listener hears every change in order: the quotations change, one kTitle for each
    // SetTitleName (including the empty one), and then kEndRequested.
    EXPECT_EQ(heard, (std::vector<SheetChange>{SheetChange::kQuotations, SheetChange::kTitle, SheetChange::kTitle,
                                               SheetChange::kEndRequested}));
}

}  // namespace
