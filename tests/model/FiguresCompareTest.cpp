// Changes, performance over a time frame and the ordering of items by the columns of the portfolio list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/ListSettings.h"
#include "model/SekuroItem.h"
#include "support/FigureItems.h"

namespace {

using tw::test::AddPurchase;
using tw::test::AddQuotation;
using tw::test::FiguresClock;

// Reduces a Compare result to -1, 0 or 1, since the cases state only a direction; for example -7
// gives 0 - 1 = -1, and 0 gives 0 - 0 = 0.
int Sign(int v) { return (v > 0) - (v < 0); }

using DayCloses = std::vector<std::pair<double, double>>;  // days before now, close

// Adds the quotations in the listed order, each pair being days before now and the close as the
// DayCloses alias states, so 1.3 means a day and 7.2 hours back.
void Fill(CSekuro& item, const DayCloses& closes) {
    for (const auto& [days, close] : closes) AddQuotation(item, days, close);
}

// ---------------------------------------------------------------- change to the previous quotation

struct ChangeCase {
    const char* what;
    DayCloses closes;
    // Passed as the last argument of both calls. In the second case the 1.3-day quotation is only
    // 0.3 days, 7.2 hours, older than the latest, so it is skipped and 110 is measured against the
    // close of 100 two days back.
    bool skipIntraday;
    bool ok;
    double change;
    bool okPercent;
    double percent;
};

// Lets gtest name a failing case by its label instead of printing the whole struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ChangeToPreviousTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeToPreviousTest, MeasuresAgainstTheReference) {
    const ChangeCase& c = GetParam();
    FiguresClock clock;
    CSekuro item;
    Fill(item, c.closes);
    // The outputs start at -1 while every failing case expects 0, which checks that a failed call
    // writes 0 rather than leaving the output as it was.
    double change = -1;
    double percent = -1;
    EXPECT_EQ(item.GetChangeToPrevious(tw::test::FiguresNow(), change, c.skipIntraday), c.ok);
    EXPECT_DOUBLE_EQ(change, c.change);
    EXPECT_EQ(item.GetPercentChangeToPrevious(tw::test::FiguresNow(), percent, c.skipIntraday), c.okPercent);
    EXPECT_DOUBLE_EQ(percent, c.percent);
}

// First case: the change from 104 to 110 is 6, and the percent is 110 * 100 / 104 - 100, about
// 5.77. The fourth case has a single quotation and so nothing to measure against; the last ignores
// the close of 500 dated one day after now.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeToPreviousTest,
    ::testing::Values(ChangeCase{"against the quotation before", {{2, 100}, {1.3, 104}, {1, 110}}, false, true, 6, true,
                                 110.0 * 100 / 104 - 100},
                      ChangeCase{"the day flag skips quotations less than 10 hours older",
                                 {{2, 100}, {1.3, 104}, {1, 110}}, true, true, 10, true, 10},
                      ChangeCase{"a reference close of 0 has no percent", {{2, 0}, {1, 5}}, false, true, 5, false, 0},
                      ChangeCase{"one quotation has no reference", {{1, 5}}, false, false, 0, false, 0},
                      ChangeCase{"a quotation after now is not the latest", {{2, 100}, {1, 110}, {-1, 500}}, false, true,
                                 10, true, 10}));

// ---------------------------------------------------------------- performance over a time frame

struct PerformanceCase {
    const char* what;
    DayCloses closes;
    // The frame length in days; the cases show -1 (Max) and 0 both running from the first
    // quotation, and INT64_MAX failing.
    int64_t days;
    bool ok;
    double change;
    bool okPercent;
    double percent;
    // Expected days the measurement spans, compared only when the call succeeds; a failed call
    // must report 0.
    int64_t covered;
};

void PrintTo(const PerformanceCase& c, std::ostream* os) { *os << c.what; }

class PerformanceTest : public ::testing::TestWithParam<PerformanceCase> {};

TEST_P(PerformanceTest, RunsOverTheTimeFrame) {
    const PerformanceCase& c = GetParam();
    FiguresClock clock;
    CSekuro item;
    Fill(item, c.closes);
    double change = -1;
    double percent = -1;
    // Both counters start at -1, so the expected 0 on failure shows that each method writes its
    // own counter.
    int64_t covered = -1;
    int64_t coveredPercent = -1;
    EXPECT_EQ(item.GetPerformance(tw::test::FiguresNow(), c.days, change, covered), c.ok);
    EXPECT_DOUBLE_EQ(change, c.change);
    EXPECT_EQ(covered, c.ok ? c.covered : 0);
    EXPECT_EQ(item.GetPerformancePercent(tw::test::FiguresNow(), c.days, percent, coveredPercent), c.okPercent);
    EXPECT_DOUBLE_EQ(percent, c.percent);
    EXPECT_EQ(coveredPercent, c.okPercent ? c.covered : 0);
}

// Second and third cases: from 30 days back to 14/24 of a day back is 29 days 10 hours, counted as
// 30, while 15/24 leaves 29 days 9 hours, counted as 29. Max case: from 400 days back to 1 day
// back is 399 days, the change 75 - 50 = 25 and the percent 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerformanceTest,
    ::testing::Values(
        PerformanceCase{"31 and 1 days back: the older one opens 30 days", {{31, 100}, {1, 110}}, 30, true, 10, true, 10, 30},
        PerformanceCase{"29 days 10 hours count as 30", {{30, 100}, {14.0 / 24, 110}}, 30, true, 10, true, 10, 30},
        PerformanceCase{"29 days 9 hours count as 29", {{30, 100}, {15.0 / 24, 110}}, 30, true, 10, true, 10, 29},
        PerformanceCase{"nothing at or before the start of the frame", {{29, 100}, {1, 110}}, 30, false, 0, false, 0, 0},
        PerformanceCase{"a latest close of 0", {{31, 100}, {1, 0}}, 30, false, 0, false, 0, 0},
        PerformanceCase{"a starting close of 0 has a change but no percent", {{31, 0}, {1, 10}}, 30, true, 10, false, 0,
                        30},
        PerformanceCase{"no quotations", {}, 30, false, 0, false, 0, 0},
        PerformanceCase{"the latest is the latest up to now", {{31, 100}, {1, 110}, {-1, 500}}, 30, true, 10, true, 10, 30},
        PerformanceCase{"Max runs from the first quotation", {{400, 50}, {31, 100}, {1, 75}}, -1, true, 25, true, 50, 399},
        PerformanceCase{"0 days also run from the first quotation", {{400, 0}, {1, 75}}, 0, true, 75, false, 0, 399},
        PerformanceCase{"a frame longer than any date", {{31, 100}, {1, 110}}, INT64_MAX, false, 0, false, 0, 0}));

// ---------------------------------------------------------------- Compare per column

using Setup = std::function<void(CSekuro&)>;

// Each builder returns a lambda holding its arguments by value, so a case can sit in the parameter
// list and run later on fresh items.
Setup Named(std::string name) {
    return [name](CSekuro& s) { s.m_strName = name; };
}
Setup Closes(DayCloses closes) {
    return [closes](CSekuro& s) { Fill(s, closes); };
}
// Runs first and then second on the same item, so a later setting overrides an earlier one of the
// same field.
Setup Then(Setup first, Setup second) {
    return [first, second](CSekuro& s) {
        first(s);
        second(s);
    };
}
// Alphabetically " Cash Account" comes before " Investment History", yet the column 0 case expects
// the cash account after the history, so that order comes from the flags and not from the text.
Setup Cash() {
    return [](CSekuro& s) {
        s.m_bCashAccount = 1;
        s.m_strName = " Cash Account";
    };
}
Setup History() {
    return [](CSekuro& s) {
        s.m_bInvestmentHistory = 1;
        s.m_strName = " Investment History";
    };
}
Setup Category(std::string category) {
    return [category](CSekuro& s) { s.m_strCategory = category; };
}
// The latest quotation, one day old, with its low and high.
Setup Latest(double close, double low, double high) {
    return [=](CSekuro& s) { AddQuotation(s, 1, close, low, high); };
}
// Every purchase is at a price of 10; a negative daysAgo dates it after now.
Setup Bought(double daysAgo, double units, int type = CTransaction::kBuy) {
    return [=](CSekuro& s) { AddPurchase(s, daysAgo, units, 10, type); };
}
// Investment figures as the transactions would have left them, with the latest close.
Setup Holding(double units, double average, double breakEven, double close) {
    // Sets held units, average price and break-even directly instead of deriving them from
    // transactions, so the column 11 cases can choose exact figures.
    return [=](CSekuro& s) {
        AddQuotation(s, 1, close);
        s.m_dUnitsHeld = units;
        s.m_dAveragePrice = average;
        s.m_dBreakEven = breakEven;
    };
}
Setup Formula(std::string formula) {
    return [formula](CSekuro& s) { s.m_strFormula = formula; };
}
Setup Nothing() {
    return [](CSekuro&) {};
}

// One pairwise case: column selects what Compare orders by, percent and timeFrameDays build the
// ListSettings, and the defaults are percent mode over 365 days.
struct CompareCase {
    const char* what;
    int column;
    Setup a;
    Setup b;
    int expected;  // sign of a against b
    bool percent = true;
    int timeFrameDays = 365;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << "column " << c.column << ": " << c.what; }

class CompareColumnTest : public ::testing::TestWithParam<CompareCase> {};

// Both items carry the same name unless a case names them, so a tie shows as 0.
TEST_P(CompareColumnTest, OrdersBothWaysAndSortsAlike) {
    const CompareCase& c = GetParam();
    FiguresClock clock;
    CSekuro a;
    CSekuro b;
    a.m_strName = b.m_strName = "same";
    c.a(a);
    c.b(b);
    const ListSettings settings(c.percent, c.timeFrameDays);
    // Checks both directions, so each case also shows Compare is antisymmetric for that pair.
    EXPECT_EQ(Sign(a.Compare(&b, c.column, settings)), c.expected);
    EXPECT_EQ(Sign(b.Compare(&a, c.column, settings)), -c.expected);

    // Starting with b before a means the ascending sort must move a forward only when a is lower;
    // on a tie it must keep b first.
    std::vector<CSekuro*> items{&b, &a};
    SortItemsByColumn(items, c.column, settings, false);
    EXPECT_EQ(items, (c.expected < 0 ? std::vector<CSekuro*>{&a, &b} : std::vector<CSekuro*>{&b, &a}));
    SortItemsByColumn(items, c.column, settings, true);
    // In reverse a tie still leaves b first, so the reversed sort keeps equal items in place
    // rather than flipping the whole list.
    EXPECT_EQ(items, (c.expected > 0 ? std::vector<CSekuro*>{&a, &b} : std::vector<CSekuro*>{&b, &a}));
}

// Column 4 and 5 setups: the lowest and highest closes point the other way than the latest low and high.
const Setup kLowHighA = Then(Closes({{5, 1}}), Latest(10, 9, 11));
// A's lowest close is 1 and B's 5, while the latest lows are 9 and 6; A's highest close is 10 and
// B's 6, while the latest highs are 11 and 20. So 1 at column 4 and -1 at column 5 hold only when
// the latest quotation's low and high are used.
const Setup kLowHighB = Then(Closes({{5, 5}}), Latest(6, 6, 20));

// Traces: column 7 percent gives 10% for A against 20% for B, amounts 10 against 2; column 8 over
// 30 days gives 10% against 50%, amounts 10 against 5; with Max, A runs from the close of 10, a
// gain of 1000%. Column 9 compares 10 units with 20 - 15 = 5. Column 10 values the not-a-number
// close by the 100 before it, 5 * 100 = 500 against 250. At column 11, A's close 60 lies 20% over
// its average 50, B's 110 only 10% over 100.
INSTANTIATE_TEST_SUITE_P(
    Columns, CompareColumnTest,
    ::testing::Values(
        CompareCase{"names ignore case", 0, Named("alpha"), Named("ALPHA"), 0},
        CompareCase{"names in order", 0, Named("beta"), Named("Alpha"), 1},
        CompareCase{"the investment history before the cash account", 0, Cash(), History(), 1},
        CompareCase{"categories ignore case", 1, Category("Bonds"), Category("aktien"), 1},
        CompareCase{"equal categories fall back to names", 1, Then(Category("X"), Named("b")),
                    Then(Category("x"), Named("a")), 1},
        CompareCase{"the built-in order comes before categories", 1, Then(History(), Category("z")),
                    Then(Cash(), Category("a")), -1},
        CompareCase{"a later latest quotation", 2, Closes({{1, 1}}), Closes({{2, 1}}), 1},
        CompareCase{"a quotation after now counts as the latest", 2, Closes({{-1, 1}}), Closes({{0, 1}}), 1},
        CompareCase{"no quotations date from 1975", 2, Nothing(),
                    [](CSekuro& s) { s.AddOrUpdateQuotation(CKurs(tw::DateTime(1970, 1, 1), 1), false); }, 1},
        CompareCase{"last closes", 3, Closes({{1, 10}}), Closes({{1, 9}}), 1},
        CompareCase{"equal closes fall back to names", 3, Then(Closes({{1, 10}}), Named("b")),
                    Then(Closes({{1, 10}}), Named("a")), 1},
        CompareCase{"the low of the latest quotation, not the lowest close", 4, kLowHighA, kLowHighB, 1},
        CompareCase{"the high of the latest quotation, not the highest close", 5, kLowHighA, kLowHighB, -1},
        CompareCase{"a failed day change sorts as 0, above a loss", 6, Closes({{2, 0}, {1, 5}}),
                    Closes({{2, 100}, {1, 95}}), 1},
        CompareCase{"a failed day change sorts as 0, below a gain", 6, Closes({{2, 0}, {1, 5}}),
                    Closes({{2, 100}, {1, 105}}), -1},
        CompareCase{"last change in percent", 7, Closes({{2, 100}, {1, 110}}), Closes({{2, 10}, {1, 12}}), -1},
        CompareCase{"last change as amounts", 7, Closes({{2, 100}, {1, 110}}), Closes({{2, 10}, {1, 12}}), 1, false},
        CompareCase{"a time frame without a start sorts below a loss", 8, Closes({{1, 10}}),
                    Closes({{400, 100}, {1, 50}}), -1},
        CompareCase{"time frame in percent", 8, Closes({{40, 100}, {1, 110}}), Closes({{40, 10}, {1, 15}}), -1, true,
                    30},
        CompareCase{"time frame as amounts", 8, Closes({{40, 100}, {1, 110}}), Closes({{40, 10}, {1, 15}}), 1, false,
                    30},
        CompareCase{"the Max time frame runs from the first quotation", 8, Closes({{400, 10}, {40, 100}, {1, 110}}),
                    Closes({{40, 10}, {1, 15}}), 1, true, -1},
        CompareCase{"units held", 9, Bought(5, 10), Then(Bought(5, 20), Bought(3, 15, CTransaction::kSell)), 1},
        CompareCase{"a purchase after now does not count yet", 9, Bought(5, 10), Then(Bought(5, 10), Bought(-1, 20)), 0},
        CompareCase{"an empty holding before a negative one", 10, Closes({{1, 10}}),
                    Then(Closes({{1, 1}}), Bought(5, 3, CTransaction::kSell)), -1},
        CompareCase{"a negative holding after an empty one", 10, Then(Closes({{1, 1}}), Bought(5, 3, CTransaction::kSell)),
                    Closes({{1, 10}}), 1},
        CompareCase{"a negative holding before a positive one", 10, Then(Closes({{1, 1}}), Bought(5, 5)),
                    Then(Closes({{1, 1}}), Bought(5, 3, CTransaction::kSell)), 1},
        CompareCase{"an empty holding before a positive one", 10, Closes({{1, 10}}), Then(Closes({{1, 1}}), Bought(5, 5)),
                    -1},
        CompareCase{"a latest close that is no number values by the one before", 10,
                    Then(Closes({{2, 100}, {1, std::nan("")}}), Bought(5, 5)), Then(Closes({{1, 50}}), Bought(5, 5)), 1},
        CompareCase{"no units before units, whatever the profit", 11, Holding(0, 1, 1, 100), Holding(10, 50, 50, 40), -1},
        CompareCase{"profit in percent of the average price", 11, Holding(10, 50, 52, 60), Holding(20, 100, 100, 110), 1},
        CompareCase{"profit as an amount", 11, Holding(10, 50, 52, 60), Holding(20, 100, 100, 110), -1, false},
        CompareCase{"neither holds units: by name", 11, Then(Holding(0, 50, 52, 60), Named("b")),
                    Then(Holding(0, 100, 100, 110), Named("a")), 1},
        CompareCase{"no user-defined value sorts below a negative one", 12, Nothing(), Formula("-5"), -1},
        CompareCase{"user-defined values", 12, Then(Closes({{1, 10}}), Formula("x*2")),
                    Then(Closes({{1, 10}}), Formula("x*3")), -1},
        CompareCase{"equal user-defined values fall back to names", 12, Then(Formula("4"), Named("a")),
                    Then(Formula("2*2"), Named("b")), -1}));

// Columns -1, 13 and 1000 lie outside the columns, and there even names a and b compare as 0; a
// null other item makes Compare return 1 for every column tried, 13 included.
TEST(CompareTest, OutsideTheColumnsEverythingIsEqualAndAMissingItemIsLower) {
    FiguresClock clock;
    CSekuro a;
    CSekuro b;
    a.m_strName = "a";
    b.m_strName = "b";
    const ListSettings settings;
    for (int column : {-1, 13, 1000}) EXPECT_EQ(a.Compare(&b, column, settings), 0) << column;
    for (int column : {0, 8, 12, 13}) EXPECT_EQ(a.Compare(nullptr, column, settings), 1) << column;

    std::vector<CSekuro*> items{&b, nullptr, &a};
    SortItemsByColumn(items, 0, settings, false);
    // Null sorts first, then a and b by name.
    EXPECT_EQ(items, (std::vector<CSekuro*>{nullptr, &a, &b}));
    // Column 13 makes every pair equal, so the sort must leave the order of the previous sort as
    // it stands.
    SortItemsByColumn(items, 13, settings, false);
    EXPECT_EQ(items, (std::vector<CSekuro*>{nullptr, &a, &b}));
}

// A figure that is no number (0/0 as a user-defined value) ranks below every number, so the others
// still come out in order around it.
TEST(CompareTest, ANotANumberFigureRanksLowest) {
    FiguresClock clock;
    std::vector<std::unique_ptr<CSekuro>> owned;
    std::vector<CSekuro*> items;
    for (const char* formula : {"3", "0/0", "1", "2", "0/0"}) {
        owned.push_back(std::make_unique<CSekuro>());
        owned.back()->m_strFormula = formula;
        // Names that would put the no-number items last, were they taken as equal to the others.
        owned.back()->m_strName = (std::string(formula) == "0/0" ? "z" : "a") + std::to_string(owned.size());
        items.push_back(owned.back().get());
    }
    const ListSettings settings;
    // items[1] holds "0/0" and items[2] holds "1", so this checks a not-a-number value against a
    // number in both directions.
    EXPECT_EQ(items[1]->Compare(items[2], CSekuro::kColumnFormula, settings), -1);
    EXPECT_EQ(items[2]->Compare(items[1], CSekuro::kColumnFormula, settings), 1);
    SortItemsByColumn(items, CSekuro::kColumnFormula, settings, false);
    std::vector<std::string> order;
    for (const CSekuro* s : items) order.push_back(s->m_strFormula);
    EXPECT_EQ(order, (std::vector<std::string>{"0/0", "0/0", "1", "2", "3"}));
}

// ---------------------------------------------------------------- sorting agrees with Compare

// A portfolio of varied items, with the ties that names, closes and holdings bring.
std::vector<std::unique_ptr<CSekuro>> VariedPortfolio(unsigned seed) {
    // A fixed seed makes the portfolio the same on every run, so a failure can be reproduced;
    // pick(n) draws evenly from 0 to n - 1.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Names equal but for case, an empty category, categories equal but for case, and closes with
    // two tens, a zero and a negative value make ties and edge cases likely.
    const char* names[] = {"alpha", "Alpha", "beta", "Gamma", "delta", "Beta"};
    const char* categories[] = {"", "Shares", "shares", "Bonds"};
    const char* formulas[] = {"", "x*2", "y", "x+y", "1/x", "0/0", "exp(y)"};
    const double closes[] = {0, 1, 2.5, 10, 10, 100, -3};

    std::vector<std::unique_ptr<CSekuro>> items;
    // All 60 items exist before any is filled, so the formula links below may point at any item,
    // the item itself included.
    for (int i = 0; i < 60; ++i) items.push_back(std::make_unique<CSekuro>());
    Cash()(*items[0]);
    History()(*items[1]);
    for (int i = 0; i < 60; ++i) {
        CSekuro& s = *items[static_cast<size_t>(i)];
        // Items 0 and 1 keep the cash account and investment history names set just above.
        if (i >= 2) s.m_strName = names[pick(6)];
        s.m_strCategory = categories[pick(4)];
        const int count = pick(7);
        for (int q = 0; q < count; ++q) {
            // Days back are whole days plus whole hours; close, low and high are drawn separately
            // from the same list.
            AddQuotation(s, pick(500) + pick(24) / 24.0, closes[pick(7)], closes[pick(7)], closes[pick(7)]);
        }
        if (pick(2) == 0) {
            // Units are 0, 5 or 10, and about one purchase in four is a sale.
            AddPurchase(s, pick(400), pick(3) * 5, 10, pick(4) == 0 ? CTransaction::kSell : CTransaction::kBuy);
        }
        s.m_strFormula = formulas[pick(7)];
        s.m_pFormulaItemX = items[static_cast<size_t>(pick(60))].get();
        s.m_nFormulaValueX = pick(5);
        s.m_pFormulaItemY = items[static_cast<size_t>(pick(60))].get();
        s.m_nFormulaValueY = pick(5);
    }
    return items;
}

// The reference order is std::stable_sort over Compare itself, so SortItemsByColumn must match it
// exactly, with equal items kept in their starting order in both directions.
TEST(SortItemsTest, GivesTheOrderOfThePairwiseComparisonForEveryColumn) {
    FiguresClock clock;
    const auto owned = VariedPortfolio(7);
    std::vector<CSekuro*> start;
    for (const auto& s : owned) start.push_back(s.get());
    // Percent over 365 days, amounts over 30 days and percent over the Max frame cover both modes
    // and the frame that runs from the first quotation.
    for (const ListSettings& settings : {ListSettings(true, 365), ListSettings(false, 30), ListSettings(true, -1)}) {
        for (int column = 0; column < CSekuro::kColumnCount; ++column) {
            for (bool reverse : {false, true}) {
                std::vector<CSekuro*> expected = start;
                std::stable_sort(expected.begin(), expected.end(), [&](const CSekuro* a, const CSekuro* b) {
                    const int r = a->Compare(b, column, settings);
                    return reverse ? r > 0 : r < 0;
                });
                std::vector<CSekuro*> sorted = start;
                SortItemsByColumn(sorted, column, settings, reverse);
                EXPECT_EQ(sorted, expected) << "column " << column << (reverse ? " reversed" : "") << ", percent "
                                            << settings.PercentMode() << ", days " << settings.TimeFrameDays();
            }
        }
    }
}

}  // namespace
