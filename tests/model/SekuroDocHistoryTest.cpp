// The investment history: the portfolio's value now, the update of the latest entry (five-minute window,
// clock set back) and the full rebuild (intervals between transactions, merge of the items, thinning).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/ItemClipboard.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;

// One expected history entry or quotation: a date and a close.
struct Entry {
    DateTime date;
    double value;
};

class SekuroDocHistoryTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override {
        // Starts each test from the two built-in items, whose ids the tests need.
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        cash = Doc().FindCashAccountItem();
    }

    // Adds an item with closes only; the other values come from CKurs's two-argument constructor.
    ItemId AddQuoted(const std::string& name, const std::vector<Entry>& quotations) {
        const ItemId id = Add(name);
        for (const Entry& q : quotations) Item(id).AddOrUpdateQuotation(CKurs(q.date, q.value), false);
        return id;
    }

    // Compares the history item's quotations with expected, dates exactly and closes within 1e-9,
    // printing the date on a mismatch.
    void ExpectHistory(const std::vector<Entry>& expected) {
        const std::vector<CKurs> list = Doc().GetQuotationListCopy(history);
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].m_date, expected[i].date) << list[i].m_date.Format("%Y-%m-%d %H:%M:%S");
            EXPECT_NEAR(list[i].m_dClose, expected[i].value, 1e-9);
        }
    }

    ItemId history = kNoItem;
    ItemId cash = kNoItem;
};

// A day in February 2021.
DateTime Day(int day, int hour = 0, int minute = 0) { return DateTime(2021, 2, day, hour, minute, 0); }

// Counts back from 2021-03-10 12:00, the time the tests set the clock back to; a negative count
// lies ahead, HoursAgo(-1) being 13:00.
DateTime HoursAgo(double hours) { return DateTime(2021, 3, 10, 12, 0, 0).AddSeconds(-3600 * hours); }

// A: 10 units, newest close 110 twelve hours ago (100 three days ago); B: 4 units at 50, a day ago. The
// history ends on their 1300, from an update or from a rebuild that dates its last entry now.
class PortfolioChangeTest : public SekuroDocHistoryTest {
protected:
    // Builds the scene afresh for each case on a new document: A is 10 × 110 = 1100, B is 4 × 50 =
    // 200, so the update brings the history from its 900 entry to 1300.
    void Build() {
        SekuroDocHistoryTest::SetUp();
        a = AddQuoted("A", {{HoursAgo(72), 100}, {HoursAgo(12), 110}});
        Item(a).AddTransaction(Tx(CTransaction::kBuy, HoursAgo(72), 10, 100, 0));
        b = AddQuoted("B", {{HoursAgo(24), 50}});
        Item(b).AddTransaction(Tx(CTransaction::kBuy, HoursAgo(24), 4, 50, 0));
        Item(history).AddOrUpdateQuotation(CKurs(HoursAgo(120), 900), false);
        Doc().UpdateSumInvestValue();
    }

    double Total() {
        CKurs latest;
        // Fails the test if the history has no entry.
        EXPECT_TRUE(Item(history).GetLastQuotation(latest));
        return latest.m_dClose;
    }

    ItemId a = kNoItem, b = kNoItem;
};

TEST_F(PortfolioChangeTest, EveryChangeLeavesTheHistoryEndingOnTheValueNow) {
    struct Case {
        const char* name;
        bool rebuilt;
        std::function<void()> change;
        double total;
    };
    // Deleting A leaves B's 200; a pasted copy of A adds 1100 (2400); without A's quotations A
    // counts nothing (200); with the 110 cut out A falls back to 100 (1200); halving A's closes
    // gives 550 + 200 = 750; converting A by a rate of 2 gives 2200 + 200 = 2400.
    const std::vector<Case> cases = {
        {"delete the item of the newest quotation", false, [this] { Doc().DeleteItems({a}); }, 200},
        {"delete an item after a rebuild", true, [this] { Doc().DeleteItems({b}); }, 1100},
        {"paste a copy after a rebuild", true,
         [this] {
             CSekuro* copied[] = {&Item(a)};
             ClipboardItems clip = LoadClipboardItems(StoreClipboardItems(copied));
             Doc().PasteItems(std::move(clip.list), clip.sameSession);
         },
         2400},
        {"delete all quotations", false, [this] { Doc().DeleteAllQuotations(a); }, 200},
        {"delete the interval of the newest quotation", false,
         [this] { Doc().DeleteQuotationsInRange(a, HoursAgo(13), HoursAgo(11)); }, 1200},
        {"apply a formula after a rebuild", true, [this] { Doc().ApplyFunction(a, 0, 1, "x*0.5"); }, 750},
        {"convert by an exchange rate", false,
         [this] { Doc().ConvertByExchangeRate(a, AddQuoted("rate", {{HoursAgo(100), 2}})); }, 2400},
        {"delete every holding", false, [this] { Doc().DeleteItems({a, b}); }, 0},
        {"delete every transaction", false, [this] { Doc().DeleteAllTransactions(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        // Runs the full rebuild first, so the change must also work on a rebuilt history.
        if (c.rebuilt) Doc().RecomputeSumInvestValueHistory();
        ASSERT_DOUBLE_EQ(Total(), 1300);
        views.updates.clear();

        // The operation must bring the history up to date itself; no update is called afterwards.
        c.change();

        EXPECT_DOUBLE_EQ(Total(), c.total);
        CKurs value;
        Doc().GetPortfolioValue(value);
        // The end of the history must match the value computed directly from the items.
        EXPECT_DOUBLE_EQ(value.m_dClose, c.total) << "what the items add up to";
        EXPECT_FALSE(views.updates.empty());
        EXPECT_TRUE(Doc().IsModified());
    }
}

TEST_F(PortfolioChangeTest, TheValueNowKeepsTheHistorysOwnRules) {
    // Nothing left to count is a value of its own, dated now; one entry per day takes today's place.
    struct Case {
        bool onePerDay;
        std::vector<Entry> expected;
    };
    // With intraday entries the 0 is appended at 12:00 after the 1300 dated 00:00 today; with one
    // entry per day the 0 replaces that same-day 1300.
    const std::vector<Case> cases = {
        {false, {{HoursAgo(120), 900}, {HoursAgo(12), 1300}, {HoursAgo(0), 0}}},
        {true, {{HoursAgo(120), 900}, {HoursAgo(0), 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onePerDay);
        Build();
        options.DisableIntraday = c.onePerDay ? 1 : 0;
        Doc().DeleteAllTransactions();
        ExpectHistory(c.expected);
        // A second change with nothing to count adds nothing more.
        clock.Set(HoursAgo(-1));
        Doc().DeleteItems({a});
        ExpectHistory(c.expected);
        // Build does not reset the clock, so it goes back before the next case.
        clock.Set(HoursAgo(0));
    }

    // A change that leaves the value as it was keeps the end of a rebuilt history, dated now.
    Build();
    // C has a quotation but no transaction, so it holds nothing and its removal keeps the value.
    const ItemId unheld = AddQuoted("C", {{HoursAgo(1), 5}});
    Doc().RecomputeSumInvestValueHistory();
    const std::vector<CKurs> rebuilt = Doc().GetQuotationListCopy(history);
    Doc().DeleteItems({unheld});
    // Per-month thinning reduces A to one quotation; the history's closes stay those of the
    // rebuild.
    ASSERT_TRUE(Doc().ThinOutQuotations(a, CSekuro::kThinOutPerMonth));
    ASSERT_EQ(Item(a).GetQuotationCount(), 1);
    EXPECT_EQ(Closes(Doc().GetQuotationListCopy(history)), Closes(rebuilt));
    // Only the last entry's date moves, to now.
    EXPECT_EQ(Doc().GetQuotationListCopy(history).back().m_date, HoursAgo(0));
}

TEST_F(SekuroDocHistoryTest, ACloseThatIsNoNumberValuesNothingAndStaysStored) {
    // As a file written elsewhere may hold them: the close before it stands in its place, at the start of
    // a holding, between its quotations and as the latest.
    clock.Set(Day(5));
    // Not a number and both infinities take the same path.
    for (const double figure : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(figure);
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        // 10 units bought on 2 February at noon; closes 10, bad, 12, bad on the 1st to the 4th.
        const ItemId id = AddQuoted("A", {{Day(1), 10}, {Day(2), figure}, {Day(3), 12}, {Day(4), figure}});
        Item(id).AddTransaction(Tx(CTransaction::kBuy, Day(2, 12), 10, 10, 0));

        CKurs value;
        ASSERT_TRUE(Doc().GetPortfolioValue(value));
        // The latest usable close is 12 from 3 February: 10 × 12 = 120, dated then, not by the bad
        // close of the 4th.
        EXPECT_EQ(value.m_dClose, 120);
        EXPECT_EQ(value.m_date, Day(3));
        Doc().UpdateSumInvestValue();
        ExpectHistory({{Day(3), 120}});
        Doc().RecomputeSumInvestValueHistory();
        // At the buy, the bad close of the 2nd gives way to the 10 before it (100); the 3rd brings
        // 120, which holds at now on the 5th.
        ExpectHistory({{Day(2, 12), 100}, {Day(3), 120}, {Day(5), 120}});
        const std::vector<CKurs> kept = Doc().GetQuotationListCopy(id);
        ASSERT_EQ(kept.size(), 4u);
        // The bad close itself stays in the item: NaN stays NaN, and an infinity stays a value
        // that is not NaN.
        EXPECT_EQ(std::isnan(kept[3].m_dClose), std::isnan(figure));
    }
}

TEST_F(SekuroDocHistoryTest, AHoldingWorthNoFiniteNumberCountsAsNothing) {
    // Units that are no number (a damaged file) or a value beyond the range of a double: the total, and
    // so the history, stays a number; B's 100 is what counts.
    struct Case {
        const char* name;
        double units;
        double close;
    };
    // 1e308 × 10 overflows to infinity, and NaN units make the product NaN.
    const std::vector<Case> cases = {{"units that are no number", std::nan(""), 10}, {"a value out of range", 10, 1e308}};
    clock.Set(Day(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        const ItemId a = AddQuoted("A", {{Day(1), c.close}});
        Item(a).AddTransaction(Tx(CTransaction::kBuy, Day(2), c.units, 10, 0));
        const ItemId b = AddQuoted("B", {{Day(1), 50}});
        Item(b).AddTransaction(Tx(CTransaction::kBuy, Day(3), 2, 50, 0));

        CKurs value;
        ASSERT_TRUE(Doc().GetPortfolioValue(value));
        EXPECT_EQ(value.m_dClose, 100);
        Doc().RecomputeSumInvestValueHistory();
        // A's buy on the 2nd adds nothing (0); B's 2 × 50 = 100 on the 3rd holds until now on the
        // 5th.
        ExpectHistory({{Day(2), 0}, {Day(3), 100}, {Day(5), 100}});
    }
}

TEST_F(SekuroDocHistoryTest, AQuotationThatValuesAHoldingNowIsStoredInTheHistory) {
    // Without a list (the command-line modes) nothing else brings the stored history to the value now.
    struct Case {
        const char* name;
        CTransaction transaction;
        std::vector<Entry> quotations;
        Entry stored;
        double total;
    };
    // First: the 20 February close lies ahead of now and is ignored, 10 × 120 = 1200. Second: a
    // sale alone holds -8 units, -8 × 273.74 = -2189.92. Third: the buy of the 8th lay ahead when
    // added and counts once the clock has passed it, 10 × 220 = 2200.
    const std::vector<Case> cases = {
        {"before a quotation dated ahead", Tx(CTransaction::kBuy, Day(1), 10, 100, 0), {{Day(2), 100}, {Day(20), 300}},
         {Day(7), 120}, 1200},
        {"of a sale without a buy", Tx(CTransaction::kSell, Day(1), 8, 250, 0), {{Day(2), 270}}, {Day(7), 273.74},
         -2189.92},
        {"after a buy dated ahead came due", Tx(CTransaction::kBuy, Day(8), 10, 212.92, 0), {{Day(6), 212.92}},
         {Day(10), 220}, 2200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Transactions are added with the clock at 7 February noon, before the third case's buy.
        clock.Set(Day(7, 12));
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        const ItemId id = AddQuoted("A", c.quotations);
        Doc().AddTransaction(id, c.transaction);
        // An hour after the new quotation, so that quotation is not ahead of now.
        clock.Set(c.stored.date.AddSeconds(3600));

        Doc().AddQuotation(id, CKurs(c.stored.date, c.stored.value), false, true);

        CKurs last;
        ASSERT_TRUE(Item(history).GetLastQuotation(last));
        EXPECT_NEAR(last.m_dClose, c.total, 1e-9);
    }
    // Back to 2021-03-10 12:00, the time HoursAgo counts from.
    clock.Set(DateTime(2021, 3, 10, 12, 0, 0));
}

TEST_F(SekuroDocHistoryTest, TheRebuildValuesEachIntervalByTheUnitsHeldInIt) {
    struct Case {
        const char* name;
        std::vector<CTransaction> extra;
    };
    // Day 1 of the example is the 2nd here; quotations at 17:00 from the day before the buy on.
    const std::vector<Case> cases = {
        {"buy and sale", {}},
        {"with a dividend and a buy still to come",
         {Tx(CTransaction::kDividend, Day(3, 12), 10, 3, 0), Tx(CTransaction::kBuy, Day(20), 50, 1, 0)}},
    };
    // Now is 7 February at noon, after all quotations and before the buy on the 20th.
    clock.Set(Day(7, 12));
    const DateTime now = clock.Now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        const ItemId id = AddQuoted("ACME", {{Day(1, 17), 100}, {Day(2, 17), 101}, {Day(3, 17), 102},
                                             {Day(4, 17), 103}, {Day(5, 17), 104}});
        Item(id).AddTransaction(Tx(CTransaction::kBuy, Day(2), 10, 100, 0));
        Item(id).AddTransaction(Tx(CTransaction::kSell, Day(4), 4, 102, 0));
        for (const CTransaction& t : c.extra) Item(id).AddTransaction(t);
        // Busy counters reset so begun and depth reflect this rebuild only.
        busy = {};
        views.updates.clear();
        Doc().SetModifiedFlag(false);

        Doc().RecomputeSumInvestValueHistory();

        // The buy of 10 at 100 gives 1000; the 17:00 closes × 10 give 1010 and 1020; the sale of 4
        // on the 4th leaves 6 at the last close of 102, so 612; then 618, 624, and 624 again at
        // now. The dividend and the buy ahead change none of these.
        ExpectHistory({{Day(2), 1000}, {Day(2, 17), 1010}, {Day(3, 17), 1020}, {Day(4), 612}, {Day(4, 17), 618},
                       {Day(5, 17), 624}, {now, 624}});
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(views.updates.size(), 1u);
        // The rebuild opens one busy section and closes it again.
        EXPECT_EQ(busy.begun, 1);
        EXPECT_EQ(busy.depth, 0);
    }
}

TEST_F(SekuroDocHistoryTest, TheRebuildAddsTheItemsUpAtEveryDateOfAnyOfThem) {
    // 18:00 on 1 February, after every quotation and transaction.
    clock.Set(Day(1, 18));
    const ItemId a = AddQuoted("A", {{Day(1, 9), 10}});
    Item(a).AddTransaction(Tx(CTransaction::kBuy, Day(1, 9), 1, 10, 0));
    const ItemId b = AddQuoted("B", {{Day(1, 10), 20}, {Day(1, 14), 25}});
    Item(b).AddTransaction(Tx(CTransaction::kBuy, Day(1, 10), 2, 20, 0));
    Item(cash).AddTransaction(Tx(CTransaction::kBuy, Day(1, 12), 1000, 1, 0));
    // Builds the cash account's quotations from the transaction added directly on the item.
    Item(cash).RecalculateCashAccountQuotationList();

    // At 12:00: 1000 + 10 + 2 × 20 = 1050; at 14:00, with B at 25: 1000 + 10 + 50 = 1060, which
    // holds at now.
    Doc().RecomputeSumInvestValueHistory();
    // 09:00 (A alone) gives way to 10:00, an hour later; 10:00 holds both items.
    ExpectHistory({{Day(1, 10), 50}, {Day(1, 12), 1050}, {Day(1, 14), 1060}, {Day(1, 18), 1060}});
}

TEST_F(SekuroDocHistoryTest, EntriesWithinTheHourGiveWayToTheirSuccessor) {
    struct Case {
        int minutesApart;
        bool firstKept;
    };
    // Up to and including 60 minutes apart, the first entry is dropped; from 61 it stays.
    const std::vector<Case> cases = {{30, false}, {60, false}, {61, true}, {90, true}};
    clock.Set(Day(2, 12));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutesApart);
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        // The second quotation follows the first by the case's minutes.
        const DateTime second = Day(1, 9).AddSeconds(60.0 * c.minutesApart);
        const ItemId id = AddQuoted("A", {{Day(1, 9), 1}, {second, 2}});
        Item(id).AddTransaction(Tx(CTransaction::kBuy, Day(1, 9), 1, 1, 0));
        Doc().RecomputeSumInvestValueHistory();
        std::vector<Entry> expected;
        if (c.firstKept) expected.push_back({Day(1, 9), 1});
        expected.push_back({second, 2});
        expected.push_back({clock.Now(), 2});
        ExpectHistory(expected);
    }
}

TEST_F(SekuroDocHistoryTest, TheRebuildOfTheCashAccountAloneIsItsBalance) {
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, Day(1), 1000, 1, 0));
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, Day(3), 200, 1, 0));
    clock.Set(Day(5));
    Doc().RecomputeSumInvestValueHistory();
    // A buy of 1000 at 1 and a sale of 200 give 1000, then 800, held until now on the 5th.
    ExpectHistory({{Day(1), 1000}, {Day(3), 800}, {Day(5), 800}});
}

// Items of three kinds that hold nothing to value: quotations without transactions, dividends
// only, transactions without quotations.
TEST_F(SekuroDocHistoryTest, ARebuildWithoutTakingPartLeavesTheHistoryAsItWas) {
    Item(history).AddOrUpdateQuotation(CKurs(Day(1), 77), false);
    AddQuoted("quotations only", {{Day(1), 5}});
    const ItemId dividends = AddQuoted("dividends only", {{Day(1), 5}});
    Item(dividends).AddTransaction(Tx(CTransaction::kDividend, Day(1), 1, 1, 0));
    Item(Add("transactions only")).AddTransaction(Tx(CTransaction::kBuy, Day(1), 1, 1, 0));
    Doc().SetModifiedFlag(false);
    Doc().RecomputeSumInvestValueHistory();
    // No item takes part, so the history keeps its 77 and the document stays unmodified.
    ExpectHistory({{Day(1), 77}});
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(SekuroDocHistoryTest, ThePortfolioValueIsDatedByTheLatestQuotationOrTransaction) {
    CKurs value;
    // An empty document yields false, with the value dated NoDate.
    EXPECT_FALSE(Doc().GetPortfolioValue(value));
    EXPECT_EQ(value.m_date, DateTime::NoDate());

    // The 20 March close lies after now, so A is valued at 10.
    const ItemId a = AddQuoted("A", {{Day(1, 17), 10}, {DateTime(2021, 3, 20), 99}});  // the second lies ahead
    Item(a).AddTransaction(Tx(CTransaction::kBuy, Day(5, 9), 3, 10, 0));
    AddQuoted("not held", {{Day(8), 1000}});
    EXPECT_TRUE(Doc().GetPortfolioValue(value));
    EXPECT_DOUBLE_EQ(value.m_dClose, 30);
    // 3 × 10 = 30, dated by the buy on the 5th, later than the close it uses; the item not held
    // adds nothing.
    EXPECT_EQ(value.m_date, Day(5, 9));

    const ItemId b = AddQuoted("B", {{Day(7, 17), 2}});
    Item(b).AddTransaction(Tx(CTransaction::kBuy, Day(6), 5, 2, 0));
    EXPECT_TRUE(Doc().GetPortfolioValue(value));
    EXPECT_DOUBLE_EQ(value.m_dClose, 40);
    // B adds 5 × 2 = 10; the date is now B's close on the 7th at 17:00, the latest of all.
    EXPECT_EQ(value.m_date, Day(7, 17));
}

TEST_F(SekuroDocHistoryTest, UpdatesWithinFiveMinutesAdjustTheLatestEntry) {
    struct Case {
        int minutesLater;
        std::vector<Entry> expected;
    };
    const DateTime t0(2021, 3, 10, 10, 0, 0);
    // Each quotation sets the history: 10 × 100 = 1000 at t0, then 10 × 101 = 1010; at 4 minutes
    // the first entry is replaced and moves to the new time, and from 5 minutes on a second entry
    // is added.
    const std::vector<Case> cases = {
        {4, {{t0.AddSeconds(240), 1010}}},
        {5, {{t0, 1000}, {t0.AddSeconds(300), 1010}}},
        {6, {{t0, 1000}, {t0.AddSeconds(360), 1010}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutesLater);
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        const ItemId id = Add("A");
        Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 3, 1), 10, 90, 0));
        Doc().AddQuotation(id, CKurs(t0, 100), false, true);
        Doc().AddQuotation(id, CKurs(t0.AddSeconds(60.0 * c.minutesLater), 101), false, true);
        ExpectHistory(c.expected);
    }
}

TEST_F(SekuroDocHistoryTest, AfterTheClockWentBackTheHistoryStaysInDateOrder) {
    // Entries are dated after the value to come, as after the clock was set back.
    Item(history).AddOrUpdateQuotation(CKurs(DateTime(2021, 1, 1), 1), false);
    Item(history).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1), 2), false);
    // More than a year ahead of the value to come.
    Item(history).AddOrUpdateQuotation(CKurs(DateTime(2022, 6, 1), 3), false);
    Item(history).AddOrUpdateQuotation(CKurs(DateTime(2022, 7, 1), 4), false);
    const ItemId id = AddQuoted("A", {{DateTime(2021, 2, 1), 5}});
    // The new value, 10 × 5 = 50, is dated by A's 1 February close and replaces every entry after
    // it, keeping the 1 January one.
    Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 1, 15), 10, 5, 0));
    ExpectHistory({{DateTime(2021, 1, 1), 1}, {DateTime(2021, 2, 1), 50}});

    // A later update within five minutes of that entry adjusts it in place, still in order.
    Doc().AddQuotation(id, CKurs(DateTime(2021, 2, 1, 0, 3, 0), 6), false, true);
    // 10 × 6 = 60, now dated 00:03.
    ExpectHistory({{DateTime(2021, 1, 1), 1}, {DateTime(2021, 2, 1, 0, 3, 0), 60}});
}

}  // namespace
