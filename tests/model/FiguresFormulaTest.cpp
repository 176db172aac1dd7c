// The user-defined value, formulas applied to a stretch of quotations and conversion by an exchange rate.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "formula/Parser.h"
#include "model/ItemFormulaParser.h"
#include "model/ListSettings.h"
#include "model/SekuroItem.h"
#include "support/FigureItems.h"

namespace {

using tw::DateTime;
using tw::test::AddPurchase;
using tw::test::AddQuotation;
using tw::test::DaysAgo;
using tw::test::FiguresClock;

// Puts a parser in place of the engine for one test.
class ParserSwap {
public:
    // Installs the given parsers on construction and resets both to null on destruction; copying
    // is deleted so only one object performs the reset.
    ParserSwap(ItemDoubleParser d, ItemLongDoubleParser ld) { SetItemFormulaParsersForTesting(d, ld); }
    ~ParserSwap() { SetItemFormulaParsersForTesting(nullptr, nullptr); }
    ParserSwap(const ParserSwap&) = delete;
    ParserSwap& operator=(const ParserSwap&) = delete;
};

// A parser that yields no tree, so the item sees a formula that could not be turned into one.
FunctionPtr<double> NoTreeDouble(std::string&) { return nullptr; }
FunctionPtr<long double> NoTreeLongDouble(std::string&) { return nullptr; }

// Texts handed to RecordingParser, in order; a test clears it before use.
std::vector<std::string> g_parsedTexts;
// Records the exact text the item passes to the parser, then still parses it so the value comes
// out.
FunctionPtr<double> RecordingParser(std::string& text) {
    g_parsedTexts.push_back(text);
    return ParseFunction<double>(text, "X");
}

// ---------------------------------------------------------------- user-defined value

using Setup = std::function<void(CSekuro&)>;

Setup NoQuotation() {
    return [](CSekuro&) {};
}
Setup Close(double close) {
    return [close](CSekuro& s) { AddQuotation(s, 1, close); };
}
// One quotation a day back and a purchase of the units at that same close ten days back.
Setup Holding(double units, double close) {
    return [=](CSekuro& s) {
        AddQuotation(s, 1, close);
        AddPurchase(s, 10, units, close);
    };
}
Setup HistoryHolding(double units, double close) {
    return [=](CSekuro& s) {
        s.m_bInvestmentHistory = 1;
        AddQuotation(s, 1, close);
        AddPurchase(s, 10, units, close);
    };
}
// A purchase ten days back at a price of 1, with no quotation at all.
Setup UnitsOnly(double units) {
    return [=](CSekuro& s) { AddPurchase(s, 10, units, 1); };
}
// Quotations at fixed dates, for cases that depend on the calendar rather than on days back.
Setup At(std::vector<std::pair<DateTime, double>> list) {
    return [list](CSekuro& s) {
        for (const auto& [date, close] : list) s.AddOrUpdateQuotation(CKurs(date, close), false);
    };
}

// Now is 2024-06-15 12:00, 166 days and 12 hours after the start of the year.
double Annualized(double from, double to, double days) { return (std::pow(to / from, 365.0 / days) - 1) * 100; }

struct FormulaCase {
    const char* what;
    const char* formula;
    Setup x;
    // Which figure of the x item goes in for x; the cases use the last quotation, investment
    // volume, units held, annualized variation and an unknown kind 9.
    int xKind;
    Setup y;
    int yKind;
    bool ok;
    double value;
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.what; }

class FormulaValueTest : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaValueTest, TakesXAndYFromTheLinkedItems) {
    const FormulaCase& c = GetParam();
    FiguresClock clock;
    CSekuro item;
    CSekuro xItem;
    CSekuro yItem;
    c.x(xItem);
    c.y(yItem);
    item.m_strFormula = c.formula;
    item.m_pFormulaItemX = &xItem;
    item.m_nFormulaValueX = c.xKind;
    item.m_pFormulaItemY = &yItem;
    item.m_nFormulaValueY = c.yKind;
    // Value and text start as -1 and "old"; failing cases expect 0 and an empty text, so a failure
    // overwrites both.
    double value = -1;
    std::string text = "old";
    EXPECT_EQ(item.GetFormulaValue(value, text, "%3.2lf"), c.ok);
    EXPECT_NEAR(value, c.value, 1e-9);
    if (!c.ok) {
        EXPECT_EQ(text, "");
    }
}

constexpr int kLast = CSekuro::kFormulaLastQuotation;
constexpr int kVolume = CSekuro::kFormulaInvestmentVolume;
constexpr int kUnits = CSekuro::kFormulaInvestmentUnits;
constexpr int kVariation = CSekuro::kFormulaAnnualizedVariation;

// x and y are found in the text regardless of case, and exp(y) needs an x because the function
// name contains one. Volume is 10 units at 4, so 40, but the investment history gives its close 4.
// Variation runs from the starting to the latest quotation: the old-year case spans 12 + 166 = 178
// days from 20 December to the 15 June close, the first-of-year case 134.5 days. A rise from 100
// to 1000 in 31 days annualizes far beyond 100000 percent and fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaValueTest,
    ::testing::Values(
        FormulaCase{"x times y without an x", "x*y", NoQuotation(), kLast, Close(1.5), kLast, false, 0},
        FormulaCase{"doubling y needs no x", "y*2", NoQuotation(), kLast, Close(1.5), kLast, true, 3},
        FormulaCase{"a capital X counts as x", "X+1", NoQuotation(), kLast, Close(1.5), kLast, false, 0},
        FormulaCase{"the x of a function name counts", "exp(y)", NoQuotation(), kLast, Close(0), kLast, false, 0},
        FormulaCase{"x plus one needs no y", "x+1", Close(2), kLast, NoQuotation(), kLast, true, 3},
        FormulaCase{"x plus y without a y", "x+Y", Close(2), kLast, NoQuotation(), kLast, false, 0},
        FormulaCase{"investment volume", "x", Holding(10, 4), kVolume, NoQuotation(), kLast, true, 40},
        FormulaCase{"investment volume without a quotation", "x", UnitsOnly(10), kVolume, NoQuotation(), kLast, false, 0},
        FormulaCase{"the volume of the investment history is its close", "x", HistoryHolding(10, 4), kVolume,
                    NoQuotation(), kLast, true, 4},
        FormulaCase{"units need no quotation", "x", UnitsOnly(7), kUnits, NoQuotation(), kLast, true, 7},
        FormulaCase{"an unknown kind reads the last close", "y", NoQuotation(), kLast, Close(6), 9, true, 6},
        FormulaCase{"variation from the start of the year", "x",
                    At({{DateTime(2024, 1, 1, 0, 0, 0), 100}, {DateTime(2024, 6, 15, 12, 0, 0), 110}}), kVariation,
                    NoQuotation(), kLast, true, Annualized(100, 110, 166.5)},
        FormulaCase{"variation from the last quotation of the old year", "x",
                    At({{DateTime(2023, 12, 20, 0, 0, 0), 100},
                        {DateTime(2024, 1, 2, 0, 0, 0), 50},
                        {DateTime(2024, 6, 15, 0, 0, 0), 110}}),
                    kVariation, NoQuotation(), kLast, true, Annualized(100, 110, 178)},
        FormulaCase{"variation from the first quotation of the year", "x",
                    At({{DateTime(2024, 2, 1, 0, 0, 0), 100}, {DateTime(2024, 6, 14, 12, 0, 0), 110}}), kVariation,
                    NoQuotation(), kLast, true, Annualized(100, 110, 134.5)},
        FormulaCase{"no variation within a day", "x", At({{DateTime(2024, 6, 15, 0, 0, 0), 100}}), kVariation,
                    NoQuotation(), kLast, false, 0},
        FormulaCase{"no variation from a close of 0", "x",
                    At({{DateTime(2024, 1, 1, 0, 0, 0), 0}, {DateTime(2024, 6, 15, 0, 0, 0), 110}}), kVariation,
                    NoQuotation(), kLast, false, 0},
        FormulaCase{"no variation beyond 100000 percent", "x",
                    At({{DateTime(2024, 5, 15, 0, 0, 0), 100}, {DateTime(2024, 6, 15, 0, 0, 0), 1000}}), kVariation,
                    NoQuotation(), kLast, false, 0},
        FormulaCase{"no formula", "", Close(2), kLast, Close(2), kLast, false, 0}));

// With "%3.2lf" the value comes out as text; an empty or null format leaves the text empty while
// the value is still computed.
TEST(FormulaValueText, PercentOrGroupedByTheNumberFormat) {
    FiguresClock clock;
    CSekuro item;
    double value = 0;
    std::string text;
    item.m_strFormula = "1234567.891";
    EXPECT_TRUE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_EQ(text, "1234567.89");  // the C locale groups nothing
    EXPECT_TRUE(item.GetFormulaValue(value, text, ""));
    EXPECT_EQ(text, "");
    EXPECT_DOUBLE_EQ(value, 1234567.891);
    EXPECT_TRUE(item.GetFormulaValue(value, text, nullptr));
    EXPECT_EQ(text, "");
    // With the percent flag the same format gets a percent sign appended, so 12.5 becomes
    // "12.50%".
    item.m_bFormulaPercent = true;
    item.m_strFormula = "12.5";
    EXPECT_TRUE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_EQ(text, "12.50%");
    // A value that rounds to zero shows as a zero does, either way.
    item.m_strFormula = "-0.001";
    EXPECT_TRUE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_EQ(text, "0.00%");
    item.m_bFormulaPercent = false;
    EXPECT_TRUE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_EQ(text, "0.00");
}

TEST(FormulaValueText, YGoesInAsSixDecimalsInParentheses) {
    FiguresClock clock;
    CSekuro item;
    CSekuro yItem;
    AddQuotation(item, 1, 2);
    AddQuotation(yItem, 1, 1.5);
    item.m_pFormulaItemY = &yItem;
    item.m_strFormula = "x+Y*y";
    // The recording parser shows the text the engine receives: x stays a variable, while both y
    // and Y become y's close 1.5 written with six decimals in parentheses, giving 2 + 1.5 * 1.5 =
    // 4.25.
    ParserSwap swap(RecordingParser, nullptr);
    g_parsedTexts.clear();
    double value = 0;
    std::string text;
    EXPECT_TRUE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_DOUBLE_EQ(value, 2 + 1.5 * 1.5);
    EXPECT_EQ(g_parsedTexts, (std::vector<std::string>{"x+(1.500000)*(1.500000)"}));
}

// ---------------------------------------------------------------- formulas on quotations

// Five quotations 5 to 1 days back; purchases before, within and after the stretch of indexes 1 to 3.
class ApplyFunctionTest : public ::testing::Test {
protected:
    // Quotation i lies 5 - i days back with close c of 10, 20, 40, 80 or 160, low c - 1, high c +
    // 1, volume 100 * (i + 1) and open c - 2; the split test bears this order out, index 1 getting
    // open 9, low 9.5 and high 10.5 from 18, 19 and 21.
    void SetUp() override {
        const double closes[] = {10, 20, 40, 80, 160};
        for (int i = 0; i < 5; ++i) {
            const double c = closes[i];
            AddQuotation(item, 5 - i, c, c - 1, c + 1, 100 * (i + 1), c - 2);
        }
        // Purchases 6 and half a day back fall outside the quotations at indexes 1 to 3, those 4
        // and 2 days back inside.
        AddPurchase(item, 6, 10, 8);
        AddPurchase(item, 4, 4, 20);
        AddPurchase(item, 2, 6, 80);
        AddPurchase(item, 0.5, 1, 160);
        // The holdings are set directly, so the checks see exactly what ApplyFunction did to them.
        item.m_dUnitsHeld = 21;
        item.m_dBreakEven = 50;
        item.m_dAveragePrice = 40;
        item.m_dWarnAbove = 200;
        item.m_dWarnBelow = 20;
        item.m_dWarnDeviation = 15;
        // Copies taken after setup, which the untouched checks compare against.
        before = item.GetQuotationListCopy();
        transactionsBefore = item.GetTransactionListCopy();
    }

    void ExpectHoldingsUntouched() {
        EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 21);
        EXPECT_DOUBLE_EQ(item.m_dBreakEven, 50);
        EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 40);
        EXPECT_DOUBLE_EQ(item.m_dWarnAbove, 200);
        EXPECT_DOUBLE_EQ(item.m_dWarnBelow, 20);
        const auto transactions = item.GetTransactionListCopy();
        ASSERT_EQ(transactions.size(), transactionsBefore.size());
        for (size_t i = 0; i < transactions.size(); ++i) {
            EXPECT_DOUBLE_EQ(transactions[i].m_dUnits, transactionsBefore[i].m_dUnits) << i;
            EXPECT_DOUBLE_EQ(transactions[i].m_dQuotation, transactionsBefore[i].m_dQuotation) << i;
        }
    }

    void ExpectQuotationsUntouched() {
        const auto after = item.GetQuotationListCopy();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].m_dClose, before[i].m_dClose) << i;
            EXPECT_EQ(after[i].m_dVolume, before[i].m_dVolume) << i;
        }
    }

    FiguresClock clock;
    CSekuro item;
    std::vector<CKurs> before;
    std::vector<CTransaction> transactionsBefore;
};

// Indexes 1 to 3 hold closes 20, 40 and 80, halved to 10, 20 and 40, while their volumes 200, 300
// and 400 double; indexes 0 and 4 stay as they were.
TEST_F(ApplyFunctionTest, ASplitHalvesPricesAndDoublesVolumesAndUnitsWithinTheStretch) {
    std::string formula = "x/2";
    ASSERT_TRUE(item.ApplyFunction(1, 3, formula));
    const auto after = item.GetQuotationListCopy();
    ASSERT_EQ(after.size(), 5u);
    const double closes[] = {10, 10, 20, 40, 160};
    const double volumes[] = {100, 400, 600, 800, 500};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(after[i].m_dClose, closes[i]) << i;
        EXPECT_DOUBLE_EQ(after[i].m_dVolume, volumes[i]) << i;
    }
    EXPECT_DOUBLE_EQ(after[1].m_dOpen, 9);
    EXPECT_DOUBLE_EQ(after[1].m_dLow, 9.5);
    EXPECT_DOUBLE_EQ(after[1].m_dHigh, 10.5);

    // Purchases 4 and 2 days back lie within the changed stretch; those 6 and half a day back do not.
    const auto transactions = item.GetTransactionListCopy();
    ASSERT_EQ(transactions.size(), 4u);
    const double units[] = {10, 8, 12, 1};
    const double prices[] = {8, 10, 40, 160};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(transactions[i].m_dUnits, units[i]) << i;
        EXPECT_DOUBLE_EQ(transactions[i].m_dQuotation, prices[i]) << i;
    }
    // Units held 21 double to 42; break-even, average price and both warning levels halve, while
    // the warn deviation stays 15.
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 42);
    EXPECT_DOUBLE_EQ(item.m_dBreakEven, 25);
    EXPECT_DOUBLE_EQ(item.m_dAveragePrice, 20);
    EXPECT_DOUBLE_EQ(item.m_dWarnAbove, 100);
    EXPECT_DOUBLE_EQ(item.m_dWarnBelow, 10);
    EXPECT_DOUBLE_EQ(item.m_dWarnDeviation, 15);
}

// formula goes in and lowered is what the string holds afterwards; the other fields are what index
// 1 and the holdings hold after applying it to index 1 only.
struct FormCase {
    const char* formula;
    const char* lowered;
    double close1;         // close at index 1 (20 before)
    double volumeFactor;   // volume at index 1 is 200 times this
    double unitsHeld;      // 21 before
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.formula; }

class FormulaFormTest : public ApplyFunctionTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormulaFormTest, OnlyTheExactSplitTextsRescale) {
    const FormCase& c = GetParam();
    std::string formula = c.formula;
    ASSERT_TRUE(item.ApplyFunction(1, 1, formula));
    EXPECT_EQ(formula, c.lowered);
    const auto after = item.GetQuotationListCopy();
    EXPECT_NEAR(after[1].m_dClose, c.close1, 1e-12);
    EXPECT_DOUBLE_EQ(after[1].m_dVolume, 200 * c.volumeFactor);
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, c.unitsHeld);
    // Index 2 lies outside the one-quotation stretch and keeps its close 40.
    EXPECT_DOUBLE_EQ(after[2].m_dClose, 40);
}

// Only "x/2", "X/2", "x/10" and "x*3" rescale volume and units: x/10 gives volume 200 * 10 and
// units 210, x*3 volume 200 / 3 and units 7. The same arithmetic written with spaces, in
// parentheses, as x/11 or as x/1 changes the close only. Capital X comes back lowered.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormulaFormTest,
    ::testing::Values(FormCase{"x/2", "x/2", 10, 2, 42}, FormCase{"X/2", "x/2", 10, 2, 42},
                      FormCase{"x/10", "x/10", 2, 10, 210}, FormCase{"x*3", "x*3", 60, 1.0 / 3, 7},
                      FormCase{"x / 2", "x / 2", 10, 1, 21}, FormCase{"(x/2)", "(x/2)", 10, 1, 21},
                      FormCase{"sin(x/2)", "sin(x/2)", std::sin(10.0), 1, 21}, FormCase{"x/11", "x/11", 20.0 / 11, 1, 21},
                      FormCase{"x/1", "x/1", 20, 1, 21}, FormCase{"1/X", "1/x", 1.0 / 20, 1, 21}));

TEST_F(ApplyFunctionTest, InversionLeavesAZeroOpenAtZero) {
    CSekuro one;
    // CKurs takes close, open, high, low and volume here; each price goes through the formula on
    // its own, so close 4 becomes 0.25, the high 8 becomes 0.125 and the low 2 becomes 0.5, while
    // the open of 0 stays 0 and the volume 50 is kept.
    one.AddOrUpdateQuotation(CKurs(DaysAgo(1), 4, 0, 8, 2, 50), false);
    std::string formula = "1/x";
    ASSERT_TRUE(one.ApplyFunction(0, 0, formula));
    const CKurs* k = one.GetQuotationAt(0);
    ASSERT_NE(k, nullptr);
    EXPECT_DOUBLE_EQ(k->m_dOpen, 0);
    EXPECT_DOUBLE_EQ(k->m_dClose, 0.25);
    EXPECT_DOUBLE_EQ(k->m_dHigh, 0.125);
    EXPECT_DOUBLE_EQ(k->m_dLow, 0.5);
    EXPECT_DOUBLE_EQ(k->m_dVolume, 50);
}

// A price of 0 is one nobody knows (a text search sets only the close, a quotation typed by hand starts
// with 0), so it stays 0; a formula that would leave any other price without a finite value is refused
// with nothing changed, the neighbouring quotation and the holdings included.
TEST_F(ApplyFunctionTest, ZeroPricesStayZeroAndNoPriceBecomesNonFinite) {
    struct Case {
        const char* formula;
        std::vector<double> prices;  // close, open, high, low of the first quotation; empty: refused
    };
    const Case cases[] = {
        {"1/x", {0.25, 0, 0.125, 0.5}},
        {"1 / x", {0.25, 0, 0.125, 0.5}},
        {"2/x", {0.5, 0, 0.25, 1}},
        {"x^-1", {0.25, 0, 0.125, 0.5}},
        {"ln(x)", {std::log(4.0), 0, std::log(8.0), std::log(2.0)}},
        {"x+1", {5, 0, 9, 3}},
        {"1/(x-8)", {}},    // the high
        {"ln(x-2)", {}},    // the low
        {"sqrt(x-3)", {}},  // the low again, no number at all
    };
    // Refused cases: the high 8 makes x-8 zero, the low 2 makes x-2 zero for ln and x-3 negative
    // for sqrt; each time the whole call fails and the first quotation keeps 4, 0, 8 and 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        CSekuro one;
        one.AddOrUpdateQuotation(CKurs(DaysAgo(2), 4, 0, 8, 2, 50), false);
        // A quotation whose prices are all 0, which every case checks stays all 0.
        one.AddOrUpdateQuotation(CKurs(DaysAgo(1), 0), false);
        AddPurchase(one, 3, 10, 4);
        one.m_dUnitsHeld = 10;
        std::string formula = c.formula;
        EXPECT_EQ(one.ApplyFunction(0, 1, formula), !c.prices.empty());
        const CKurs& k = *one.GetQuotationAt(0);
        const std::vector<double> prices = {k.m_dClose, k.m_dOpen, k.m_dHigh, k.m_dLow};
        const std::vector<double> expected = c.prices.empty() ? std::vector<double>{4, 0, 8, 2} : c.prices;
        ASSERT_EQ(prices.size(), expected.size());
        for (size_t i = 0; i < prices.size(); ++i) EXPECT_NEAR(prices[i], expected[i], 1e-12) << i;
        const CKurs& unknown = *one.GetQuotationAt(1);
        EXPECT_EQ(std::vector<double>({unknown.m_dClose, unknown.m_dOpen, unknown.m_dHigh, unknown.m_dLow}),
                  std::vector<double>(4, 0.0));
        // Units held stay 10 even for accepted formulas, none of which is among the rescaling
        // texts.
        EXPECT_EQ(one.m_dUnitsHeld, 10);
    }
}

// first and last are quotation indexes; closes lists all five closes after applying "x*2".
struct StretchCase {
    int first;
    int last;
    bool ok;
    std::vector<double> closes;  // after "x*2"
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.first << " to " << c.last; }

class StretchTest : public ApplyFunctionTest, public ::testing::WithParamInterface<StretchCase> {};

// A stretch that holds no quotation changes nothing: no prices, and no holdings either.
TEST_P(StretchTest, ChangesTheQuotationsThatExist) {
    const StretchCase& c = GetParam();
    std::string formula = "x*2";
    EXPECT_EQ(item.ApplyFunction(c.first, c.last, formula), c.ok);
    std::vector<double> closes;
    for (const CKurs& k : item.GetQuotationListCopy()) closes.push_back(k.m_dClose);
    EXPECT_EQ(closes, c.closes);
    if (!c.ok) ExpectHoldingsUntouched();
}

// With indexes 0 to 4, a last beyond 4 is cut to 4, while a first past 4, a negative first or a
// first after last is refused.
INSTANTIATE_TEST_SUITE_P(Stretches, StretchTest,
                         ::testing::Values(StretchCase{3, 100, true, {10, 20, 40, 160, 320}},
                                           StretchCase{4, INT_MAX, true, {10, 20, 40, 80, 320}},
                                           StretchCase{0, 0, true, {20, 20, 40, 80, 160}},
                                           StretchCase{5, 6, false, {10, 20, 40, 80, 160}},
                                           StretchCase{-1, 2, false, {10, 20, 40, 80, 160}},
                                           StretchCase{3, 2, false, {10, 20, 40, 80, 160}}));

// An empty formula and a parser that yields no tree each return false with quotations and holdings
// as they were.
TEST_F(ApplyFunctionTest, AnEmptyFormulaOrNoTreeChangesNothing) {
    std::string empty;
    EXPECT_FALSE(item.ApplyFunction(0, 4, empty));
    ExpectQuotationsUntouched();
    ExpectHoldingsUntouched();

    ParserSwap swap(NoTreeDouble, NoTreeLongDouble);
    std::string formula = "x/2";
    EXPECT_FALSE(item.ApplyFunction(0, 4, formula));
    ExpectQuotationsUntouched();
    ExpectHoldingsUntouched();
}

// Without a tree the user-defined value is unavailable, and ranks as such in the list.
TEST(FormulaWithoutTree, GivesNoValueAndNoText) {
    FiguresClock clock;
    CSekuro item;
    CSekuro other;
    AddQuotation(item, 1, 5);
    item.m_strFormula = "x*2";
    other.m_strFormula = "-999999";
    // With no tree the call fails, the value becomes 0 and the text empty.
    ParserSwap swap(NoTreeDouble, NoTreeLongDouble);
    double value = -1;
    std::string text = "old";
    EXPECT_FALSE(item.GetFormulaValue(value, text, "%3.2lf"));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(item.Compare(&other, CSekuro::kColumnFormula, ListSettings()), 0);  // both without a value: by name
}

// ---------------------------------------------------------------- conversion by exchange rate

TEST(ConvertByExchangeRate, UsesTheLatestRateAtOrBeforeEachQuotation) {
    FiguresClock clock;
    CSekuro item;
    CSekuro rate;
    // A quotation with no valid date takes the last rate, 5, so its close 7 becomes 35; it comes
    // first in the list copy.
    item.AddOrUpdateQuotation(CKurs(DateTime::Invalid(), 7), false);  // no place in time: the last rate
    for (double days : {10.0, 6.0, 4.0, 2.0, 0.5}) {
        item.AddOrUpdateQuotation(CKurs(DaysAgo(days), 10, 9, 12, 8, 1000), false);
    }
    // Rates are 2 from 8 days back, 3 from 4 days back and 5 from 1 day back, so item quotations
    // 10, 6, 4, 2 and half a day back get factors 1, 2, 3, 3 and 5, the first lying before any
    // rate and left as it is.
    AddQuotation(rate, 8, 2);
    AddQuotation(rate, 4, 3);
    AddQuotation(rate, 1, 5);
    ASSERT_TRUE(item.ConvertByExchangeRate(&rate));
    const auto after = item.GetQuotationListCopy();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_DOUBLE_EQ(after[0].m_dClose, 35);
    // Before the first rate, after the first, at the second's very time, between two and after the last.
    const double factors[] = {1, 2, 3, 3, 5};
    for (size_t i = 0; i < 5; ++i) {
        const CKurs& k = after[i + 1];
        EXPECT_DOUBLE_EQ(k.m_dClose, 10 * factors[i]) << i;
        EXPECT_DOUBLE_EQ(k.m_dOpen, 9 * factors[i]) << i;
        EXPECT_DOUBLE_EQ(k.m_dHigh, 12 * factors[i]) << i;
        EXPECT_DOUBLE_EQ(k.m_dLow, 8 * factors[i]) << i;
        // Volume is not converted, only the four prices.
        EXPECT_DOUBLE_EQ(k.m_dVolume, 1000) << i;
    }
    // The rate item itself stays as it was.
    EXPECT_DOUBLE_EQ(rate.GetQuotationAt(0)->m_dClose, 2);
}

TEST(ConvertByExchangeRate, RefusesWithoutRateQuotationsOrWithItself) {
    FiguresClock clock;
    CSekuro item;
    CSekuro rate;
    CSekuro empty;
    AddQuotation(item, 2, 10);
    AddQuotation(rate, 3, 2);
    // Refused for a null rate, a rate without quotations, an item without quotations and the item
    // as its own rate; the close stays 10 throughout.
    EXPECT_FALSE(item.ConvertByExchangeRate(nullptr));
    EXPECT_FALSE(item.ConvertByExchangeRate(&empty));
    EXPECT_FALSE(empty.ConvertByExchangeRate(&rate));
    EXPECT_FALSE(item.ConvertByExchangeRate(&item));  // would square every price
    EXPECT_DOUBLE_EQ(item.GetQuotationAt(0)->m_dClose, 10);
}

}  // namespace
