// Transactions of an item: their order, the investment figures, the cash account's balance and the
// recurring transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "model/SekuroItem.h"
#include "platform/Clock.h"

namespace {

using tw::DateTime;

// Fixture that installs a fixed clock at noon on 2020-06-15 before each test and removes it
// afterwards, so that this moment decides which transactions count in today's figures and which
// recurring ones are due.
class TransactionListTest : public ::testing::Test {
protected:
    void SetUp() override { tw::SetClockForTesting(&m_clock); }
    void TearDown() override { tw::SetClockForTesting(nullptr); }

    // Builds a transaction with no until date and an empty note; only type, date, units, price,
    // taxes and optionally the recurrence vary.
    static CTransaction Make(int type, const DateTime& date, double units, double quotation, double taxes,
                             int recurrence = CTransaction::kNoRecurrence) {
        return CTransaction(type, date, units, quotation, taxes, recurrence, false, DateTime(), "");
    }

    tw::FixedClock m_clock{DateTime(2020, 6, 15, 12, 0, 0)};
};

TEST_F(TransactionListTest, InvestmentFiguresFollowBuysSalesAndDividends) {
    CSekuro item;
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 10), 10, 20, 5));
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 10);
    // The average includes the fees spread over the units: (10 × 20 + 5) / 10 = 20.5.
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 20.5);
    EXPECT_DOUBLE_EQ(item.m_dBreakEven, 20.5);

    item.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 2, 10), 4, 25, 0));
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 6);
    // A sale lowers the units but leaves both the average price and the break-even as they were.
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 20.5);
    EXPECT_DOUBLE_EQ(item.m_dBreakEven, 20.5);

    item.AddTransaction(Make(CTransaction::kDividend, DateTime(2020, 3, 10), 6, 1.0, 0.5));
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 6);
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 20.5);
    // The dividend pays 6 × 1.0 less 0.5 taxes = 5.5, which lowers the break-even by 5.5 / 6 per
    // unit held but leaves the average price alone.
    EXPECT_DOUBLE_EQ(item.m_dBreakEven, 20.5 - 5.5 / 6);

    // A second buy averages in its price and fees.
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 4, 10), 4, 30, 2));
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 10);
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, (20.5 * 6 + 30 * 4 + 2) / 10);
    // The old units carry their lowered break-even into the new weighted value: 6 units at 20.5 −
    // 5.5 / 6 plus 4 units at 30 plus fees of 2, all over 10 units.
    EXPECT_DOUBLE_EQ(item.m_dBreakEven, (30 * 4 + 6 * (20.5 - 5.5 / 6) + 2) / 10);

    // GetUnitsAt counts transactions on or before the date: none before 10 January, 10 from that
    // day on, and 6 after the February sale.
    EXPECT_DOUBLE_EQ(item.GetUnitsAt(DateTime(2020, 1, 9)), 0);
    EXPECT_DOUBLE_EQ(item.GetUnitsAt(DateTime(2020, 1, 10)), 10);
    EXPECT_DOUBLE_EQ(item.GetUnitsAt(DateTime(2020, 3, 31)), 6);
    // With nothing changed since the last recalculation it returns false, so its result tells
    // whether a figure moved.
    EXPECT_FALSE(item.RecalculateAverageInvestPrice());
}

TEST_F(TransactionListTest, FutureTransactionsDoNotCountYet) {
    CSekuro item;
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 10), 10, 20, 0));
    // Dated the day after the clock, this buy is kept in the list but left out of the figures
    // until the clock reaches it.
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 6, 16), 10, 40, 0));
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 10);
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 20);
    m_clock.Set(DateTime(2020, 6, 16, 9, 0, 0));
    // Once the clock is on that morning, a recalculation brings the buy in: 20 units at (10 × 20 +
    // 10 × 40) / 20 = 30.
    EXPECT_TRUE(item.RecalculateAverageInvestPrice());
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 20);
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 30);
}

TEST_F(TransactionListTest, EqualDatesKeepTheOrderOfAdding) {
    CSekuro item;
    const DateTime d1(2020, 1, 10, 10, 0, 0);
    const DateTime d2(2020, 2, 10, 10, 0, 0);
    // AddTransaction returns the index the transaction landed at; the list stays in date order,
    // and a transaction with the same date as existing ones goes after all of them.
    EXPECT_EQ(item.AddTransaction(Make(CTransaction::kBuy, d2, 1, 1, 0)), 0);
    EXPECT_EQ(item.AddTransaction(Make(CTransaction::kBuy, d1, 2, 1, 0)), 0);
    EXPECT_EQ(item.AddTransaction(Make(CTransaction::kBuy, d2, 3, 1, 0)), 2);  // same as the latest
    EXPECT_EQ(item.AddTransaction(Make(CTransaction::kBuy, d1, 4, 1, 0)), 1);  // same as a middle one
    // 0.4 seconds after d1 counts as a later date, so it goes after both d1 entries, at index 2,
    // ahead of the d2 entries.
    EXPECT_EQ(item.AddTransaction(Make(CTransaction::kBuy, d1.AddSeconds(0.4), 5, 1, 0)), 2);
    std::vector<double> units;
    for (const CTransaction& t : item.GetTransactionListCopy()) units.push_back(t.m_dUnits);
    // The final order is the two d1 buys in the order added, the slightly later one, then the two
    // d2 buys in the order added.
    EXPECT_EQ(units, (std::vector<double>{2, 4, 5, 1, 3}));

    // Index 5 lies past the last of the five entries: deletion returns false and replacement
    // returns -1, and the list is left as it was.
    EXPECT_FALSE(item.DeleteTransactionAt(5));
    EXPECT_EQ(item.ReplaceTransactionAt(5, Make(CTransaction::kBuy, d1, 9, 1, 0)), -1);
    // The replacement is placed by its own date: with the first entry gone, a sale dated d2 goes
    // after both d2 buys at index 4, and the units become the four remaining buys less 9.
    EXPECT_EQ(item.ReplaceTransactionAt(0, Make(CTransaction::kSell, d2, 9, 1, 0)), 4);
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 4 + 5 + 1 + 3 - 9);

    DateTime last;
    // Gives the date of the latest transaction before the given date, here the entry 0.4 seconds
    // after d1.
    item.GetLastTransactionDateBefore(DateTime(2020, 1, 31), last);
    EXPECT_EQ(last, d1.AddSeconds(0.4));
    // With no transaction before the date, the out value is set to the fixed date the test expects
    // rather than left at its previous value.
    item.GetLastTransactionDateBefore(DateTime(2019, 1, 1), last);
    EXPECT_EQ(last, DateTime(1975, 1, 23));
}

TEST_F(TransactionListTest, CashAccountBalanceIsItsQuotationList) {
    CSekuro cash;
    cash.m_bCashAccount = 1;
    // An empty cash account holds nothing on any date.
    EXPECT_DOUBLE_EQ(cash.GetUnitsAt(DateTime(2020, 1, 1)), 0);
    cash.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 10, 9, 0, 0), 100, 0, 1));
    cash.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 2, 10, 9, 0, 0), 30, 0, 2));
    // Two at the same moment leave one quotation with the balance after both.
    cash.AddTransaction(Make(CTransaction::kDividend, DateTime(2020, 3, 10, 9, 0, 0), 5, 0, 0));
    cash.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 3, 10, 9, 0, 0), 2, 0, 0));
    // Interests in the future are in the balance but not in today's figures.
    cash.AddTransaction(Make(CTransaction::kDividend, DateTime(2020, 12, 31, 9, 0, 0), 10, 0, 0));
    // Rebuilds the balance quotations from the transactions: a buy adds its units less taxes, a
    // sale subtracts its units plus taxes, a dividend adds its units less taxes, and transactions
    // at the same moment share one quotation.
    cash.RecalculateCashAccountQuotationList();

    std::vector<double> balance;
    for (const CKurs& k : cash.GetQuotationListCopy()) balance.push_back(k.m_dClose);
    // 99 = 100 − 1, 67 = 99 − 30 − 2, 70 = 67 + 5 − 2 for the two entries on 10 March, and 80 = 70
    // + 10 on 31 December.
    EXPECT_EQ(balance, (std::vector<double>{99, 67, 70, 80}));
    EXPECT_TRUE(cash.RecalculateAverageInvestPrice());
    // A cash account holds a single unit priced at today's balance; with the clock in June that is
    // 70, as the 80 lies in December.
    EXPECT_DOUBLE_EQ(cash.m_dUnitsHeld, 1.0);
    EXPECT_DOUBLE_EQ(cash.m_dAveragePrice, 70);
    EXPECT_DOUBLE_EQ(cash.m_dBreakEven, 70);
    EXPECT_DOUBLE_EQ(cash.GetUnitsAt(DateTime(2020, 1, 9)), 0);
    // The unit exists from the first transaction's moment on and not before it.
    EXPECT_DOUBLE_EQ(cash.GetUnitsAt(DateTime(2020, 1, 10, 9, 0, 0)), 1.0);
}

// One recurrence case: a description for failure messages, the plan's start date, its period in
// months and the date its next instance must get.
struct RecurrenceCase {
    const char* what;
    DateTime start;
    int period;
    DateTime next;
};

// Lets gtest name a failing case by its description instead of printing the struct's raw bytes.
void PrintTo(const RecurrenceCase& c, std::ostream* os) { *os << c.what; }

class RecurrenceTest : public ::testing::TestWithParam<RecurrenceCase> {
protected:
    void SetUp() override { tw::SetClockForTesting(&m_clock); }
    void TearDown() override { tw::SetClockForTesting(nullptr); }
    // The clock stands long after every start date, so each plan has an instance due.
    tw::FixedClock m_clock{DateTime(2030, 1, 1)};
};

TEST_P(RecurrenceTest, NextDateIsClippedToTheMonth) {
    const RecurrenceCase& c = GetParam();
    CSekuro item;
    // The note marks the plan so the test can see that the new instance copies it.
    item.AddTransaction(CTransaction(CTransaction::kBuy, c.start, 1, 10, 0, c.period, false, DateTime(), "plan"));
    CTransaction created;
    ASSERT_TRUE(item.AddNextRecurringTransaction(created));
    EXPECT_EQ(created.m_date, c.next);
    EXPECT_EQ(created.m_nRecurrence, c.period);  // the instance recurs next time
    const std::vector<CTransaction> list = item.GetTransactionListCopy();
    ASSERT_EQ(list.size(), 2u);
    // The plan hands its recurrence on: the original entry is left with 0 and the instance, added
    // after it, carries the period.
    EXPECT_EQ(list[0].m_nRecurrence, 0);
    EXPECT_EQ(list[1].m_date, c.next);
    EXPECT_EQ(list[1].m_strNote, "plan");
}

// Each case either lands on a day the target month lacks or crosses a year, and the time of day is
// kept; even in 2016, a leap year, a February target is expected on the 28th.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecurrenceTest,
    ::testing::Values(
        RecurrenceCase{"monthly from 31 January", DateTime(2016, 1, 31, 10, 0, 0), 1, DateTime(2016, 2, 28, 10, 0, 0)},
        RecurrenceCase{"yearly from 29 February", DateTime(2016, 2, 29, 10, 0, 0), 12, DateTime(2017, 2, 28, 10, 0, 0)},
        RecurrenceCase{"quarterly from 30 November", DateTime(2016, 11, 30), 3, DateTime(2017, 2, 28)},
        RecurrenceCase{"half-yearly from 31 December", DateTime(2016, 12, 31, 8, 30, 15), 6,
                       DateTime(2017, 6, 30, 8, 30, 15)},
        RecurrenceCase{"monthly into the next year", DateTime(2016, 12, 15), 1, DateTime(2017, 1, 15)}));

// Once 31 January has become 28 February, the plan goes on from the 28th, so March, April and May
// also get the 28th rather than the 31st or the 30th.
TEST_F(TransactionListTest, AClippedDayStaysClipped) {
    CSekuro item;
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 31, 10, 0, 0), 1, 10, 0, CTransaction::kMonthly));
    CTransaction created;
    std::vector<DateTime> dates;
    while (item.AddNextRecurringTransaction(created)) dates.push_back(created.m_date);
    // The loop ends after 28 May because 28 June lies after the clock on 15 June.
    EXPECT_EQ(dates, (std::vector<DateTime>{DateTime(2020, 2, 28, 10, 0, 0), DateTime(2020, 3, 28, 10, 0, 0),
                                            DateTime(2020, 4, 28, 10, 0, 0), DateTime(2020, 5, 28, 10, 0, 0)}));
}

// None of these plans makes an instance: the monthly plan's next date, 1 April, lies after its
// until date of 15 March, and the periods 2 and -12 are refused. In each case the list keeps only
// the plan, with its recurrence unchanged.
TEST_F(TransactionListTest, NothingIsDueAfterTheUntilDateOrWithAnUnknownPeriod) {
    struct Case {
        int period;
        bool until;
        DateTime untilDate;
    };
    for (const Case& c : {Case{CTransaction::kMonthly, true, DateTime(2016, 3, 15)},
                          Case{2, false, DateTime()}, Case{-12, false, DateTime()}}) {
        CSekuro item;
        item.AddTransaction(CTransaction(CTransaction::kBuy, DateTime(2016, 3, 1), 1, 10, 0, c.period, c.until,
                                         c.untilDate, ""));
        CTransaction created;
        EXPECT_FALSE(item.AddNextRecurringTransaction(created)) << c.period;
        const std::vector<CTransaction> list = item.GetTransactionListCopy();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].m_nRecurrence, c.period);
    }
}

TEST_F(TransactionListTest, InstancesTakeTheirPriceOrUnitsAtTheNewDate) {
    CSekuro item;
    // Quotations on 27 February and 1 March give the prices that instances dated on or after them
    // can take.
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 2, 27), 12.5), false);
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 3, 1), 99), false);
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 5), 40, 10, 0));
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 28), 5, 10, 1, CTransaction::kMonthly));
    // Dated 1 March 2019, the yearly dividend plan is the earliest entry, so it heads the list and
    // is handled first.
    item.AddTransaction(Make(CTransaction::kDividend, DateTime(2019, 3, 1), 1, 0.5, 0, CTransaction::kYearly));
    // The dividend plan comes first in the list, so its instance is made first.
    CTransaction created;
    ASSERT_TRUE(item.AddNextRecurringTransaction(created));
    // The dividend instance falls on 1 March 2020, when the plain buy of 40 and the monthly plan's
    // 5 are held, hence 45 units.
    EXPECT_EQ(created.m_date, DateTime(2020, 3, 1));
    EXPECT_EQ(created.m_nType, CTransaction::kDividend);
    EXPECT_EQ(created.m_dUnits, 45);  // the units held on that date
    EXPECT_EQ(created.m_dQuotation, 0.5);
    ASSERT_TRUE(item.AddNextRecurringTransaction(created));
    EXPECT_EQ(created.m_date, DateTime(2020, 2, 28));
    EXPECT_EQ(created.m_dQuotation, 12.5);  // the close at or before the new date
    EXPECT_EQ(created.m_dUnits, 5);

    // Without a quotation at or before the new date the price stays.
    CSekuro bare;
    bare.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 1, 28), 5, 10, 1, CTransaction::kMonthly));
    ASSERT_TRUE(bare.AddNextRecurringTransaction(created));
    // With no quotation at all, the instance keeps the plan's own price of 10.
    EXPECT_EQ(created.m_dQuotation, 10);
}

TEST_F(TransactionListTest, CashAccountInstancesKeepTheirAmount) {
    CSekuro cash;
    cash.m_bCashAccount = 1;
    cash.AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1), 500), false);
    cash.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 5, 1), 300, 0, 0, CTransaction::kMonthly));
    cash.AddTransaction(Make(CTransaction::kDividend, DateTime(2020, 4, 1), 7, 0, 0, CTransaction::kMonthly));
    CTransaction created;
    ASSERT_TRUE(cash.AddNextRecurringTransaction(created));
    EXPECT_EQ(created.m_date, DateTime(2020, 5, 1));
    // The dividend plan dated 1 April sits earlier in the list, so its 1 May instance is made
    // before the sale plan's 1 June instance.
    EXPECT_EQ(created.m_nType, CTransaction::kDividend);
    EXPECT_EQ(created.m_dUnits, 7);
    ASSERT_TRUE(cash.AddNextRecurringTransaction(created));
    EXPECT_EQ(created.m_date, DateTime(2020, 6, 1));
    EXPECT_EQ(created.m_dUnits, 300);
    // The amount stays 300 and the price becomes 1.0 for the cash-account instance instead of
    // being taken from the 500 quotation.
    EXPECT_EQ(created.m_dQuotation, 1.0);
}

TEST_F(TransactionListTest, AllTransactionsMergeInDateOrderThenItemOrder) {
    CSekuro a;
    CSekuro b;
    CSekuro third;
    CSekuro empty;
    const DateTime d(2020, 5, 5, 10, 0, 0);
    a.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 1, 1), 1, 1, 0));
    a.AddTransaction(Make(CTransaction::kBuy, d, 2, 1, 0));
    a.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 6, 1), 0, 1, 0));  // no units, no taxes
    b.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 3, 1), 3, 1, 0));
    b.AddTransaction(Make(CTransaction::kSell, d, 4, 1, 0));
    b.AddTransaction(Make(CTransaction::kSell, DateTime(2020, 6, 1), 0, 1, 0.5));  // taxes only: kept
    third.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 2, 1), 6, 1, 0));
    third.AddTransaction(Make(CTransaction::kBuy, d, 5, 1, 0));

    // The empty item adds nothing. Entries are merged by date and, on equal dates, by the item's
    // place in the vector, so on date d the order is a, b, third. A zero-unit entry is dropped
    // unless it has taxes, so b's June sale is kept and a's June buy is not. Each entry records
    // its item's id in m_posItem and its index in that item's list in m_nIndex.
    const std::vector<CTransaction> all = GetAllTransactions(CSKVector{&a, &empty, &b, &third});
    struct Entry {
        double units;
        ItemId item;
        int index;
    };
    const std::vector<Entry> expected = {{1, a.GetItemId(), 0}, {6, third.GetItemId(), 0}, {3, b.GetItemId(), 0},
                                         {2, a.GetItemId(), 1}, {4, b.GetItemId(), 1}, {5, third.GetItemId(), 1},
                                         {0, b.GetItemId(), 2}};
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].m_dUnits, expected[i].units) << i;
        EXPECT_EQ(all[i].m_posItem, expected[i].item) << i;
        EXPECT_EQ(all[i].m_nIndex, expected[i].index) << i;
    }
    // A merged entry added back to an item becomes that item's own transaction.
    CSekuro c;
    c.AddTransaction(all[0]);
    EXPECT_EQ(c.GetTransactionListCopy()[0].m_posItem, kNoItem);
    EXPECT_EQ(c.GetTransactionListCopy()[0].m_nIndex, -1);
}

// All due instances made in one pass are those that making one at a time until none is due gives: the same
// instances in the same order, at the same places, with the same recurrence left on each.
TEST_F(TransactionListTest, OnePassMakesWhatOneAtATimeMakes) {
    // Builds the same item twice: a plain buy, monthly, quarterly and half-yearly plans starting
    // at month ends so that clipping applies, a yearly plan with an until date, a plan with period
    // 2, a later plain buy, and two quotations for the price lookups.
    const auto build = [&](CSekuro& item) {
        item.AddOrUpdateQuotation(CKurs(DateTime(2019, 1, 2), 7), false);
        item.AddOrUpdateQuotation(CKurs(DateTime(2019, 9, 2), 9), false);
        item.AddTransaction(Make(CTransaction::kBuy, DateTime(2018, 11, 30), 10, 5, 0));
        item.AddTransaction(Make(CTransaction::kBuy, DateTime(2018, 12, 31, 10, 0, 0), 2, 5, 1, CTransaction::kMonthly));
        item.AddTransaction(Make(CTransaction::kDividend, DateTime(2018, 12, 31, 10, 0, 0), 1, 0.3, 0,
                                 CTransaction::kQuarterly));
        item.AddTransaction(Make(CTransaction::kSell, DateTime(2019, 2, 28), 1, 6, 0, CTransaction::kHalfYearly));
        item.AddTransaction(CTransaction(CTransaction::kBuy, DateTime(2019, 1, 15), 3, 5, 0, CTransaction::kYearly,
                                         true, DateTime(2019, 12, 31), "until"));
        item.AddTransaction(Make(CTransaction::kBuy, DateTime(2019, 3, 1), 1, 5, 0, 2));  // a damaged period
        item.AddTransaction(Make(CTransaction::kBuy, DateTime(2020, 5, 1), 4, 5, 0));
    };
    CSekuro stepwise, onePass;
    build(stepwise);
    build(onePass);

    std::vector<CTransaction> expected;
    CTransaction created;
    while (stepwise.AddNextRecurringTransaction(created)) expected.push_back(created);
    std::vector<CTransaction> got;
    // AddDueRecurringTransactions makes every due instance in one call and returns them in the
    // order they were made; a second call returns false because none is left due.
    ASSERT_TRUE(onePass.AddDueRecurringTransactions(got));
    EXPECT_FALSE(onePass.AddDueRecurringTransactions(got));

    const auto same = [](const std::vector<CTransaction>& a, const std::vector<CTransaction>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a[i].m_date, b[i].m_date);
            EXPECT_EQ(a[i].m_nType, b[i].m_nType);
            EXPECT_EQ(a[i].m_dUnits, b[i].m_dUnits);
            EXPECT_EQ(a[i].m_dQuotation, b[i].m_dQuotation);
            EXPECT_EQ(a[i].m_nRecurrence, b[i].m_nRecurrence);
            EXPECT_EQ(a[i].m_strNote, b[i].m_strNote);
        }
    };
    // Makes sure the scenario yields enough instances for the comparison to mean something.
    ASSERT_GT(expected.size(), 20u);
    same(got, expected);
    // Comparing the whole lists checks that each instance sits at the same place and that every
    // older entry passed its recurrence on in the same way.
    same(onePass.GetTransactionListCopy(), stepwise.GetTransactionListCopy());
    EXPECT_DOUBLE_EQ(onePass.m_dUnitsHeld, stepwise.m_dUnitsHeld);
    EXPECT_DOUBLE_EQ(onePass.m_dAveragePrice, stepwise.m_dAveragePrice);
}

// A plan dated in the year 100 is due some 23,000 times; all instances are made and the list stays in
// date order.
TEST_F(TransactionListTest, AnAncientPlanMakesEveryInstance) {
    CSekuro item;
    item.AddTransaction(Make(CTransaction::kBuy, DateTime(100, 1, 1), 1, 10, 0, CTransaction::kMonthly));
    std::vector<CTransaction> created;
    ASSERT_TRUE(item.AddDueRecurringTransactions(created));
    // The dates run monthly from 1 January 100 to 1 June 2020, which is (2020 − 100) × 12 + 6
    // dates; the first is the plan itself, leaving one fewer instance.
    const size_t months = (2020 - 100) * 12 + 5;  // up to 2020-06-01, the clock being 2020-06-15
    EXPECT_EQ(created.size(), months);
    const std::vector<CTransaction> list = item.GetTransactionListCopy();
    ASSERT_EQ(list.size(), months + 1);
    EXPECT_EQ(list.back().m_date, DateTime(2020, 6, 1));
    // Only the newest entry still carries the monthly period; each earlier one has passed it on.
    EXPECT_EQ(list.back().m_nRecurrence, CTransaction::kMonthly);
    EXPECT_EQ(list[list.size() - 2].m_nRecurrence, CTransaction::kNoRecurrence);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const CTransaction& a, const CTransaction& b) { return a.m_date < b.m_date; }));
    // Each entry buys one unit and every date lies in the past, so the units held equal the length
    // of the list.
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, static_cast<double>(months + 1));
}

}  // namespace
