// The texts of the portfolio list's rows at a fixed now (Saturday 2024-06-15 12:00), the C locale but where a case
// builds another.
#include <gtest/gtest.h>

#include <algorithm>

#include "list/ListRows.h"
#include "model/SekuroItem.h"
#include "support/BuiltLocale.h"
#include "support/FigureItems.h"

namespace {

using namespace listview;
using tw::test::AddQuotation;
using tw::test::DaysAgo;
using tw::test::FiguresNow;

// With the fixed now of Saturday 12:00, a quotation dated today shows only its time. One from
// Sunday the 9th, six days and 23 hours back, still shows its weekday. One from Saturday the 8th,
// the same weekday a week back, already shows its date. Weekday or date and the time are joined by
// three spaces.
TEST(ListRowTexts, LastUpdateShowsTimeWeekdayOrDate) {
    struct Case {
        tw::DateTime quotation;
        const char* expected;
    };
    const Case cases[] = {
        {tw::DateTime(2024, 6, 15, 9, 30, 0), "09:30"},
        {tw::DateTime(2024, 6, 15, 0, 0, 0), "00:00"},
        // Less than a day ago, but on the day before.
        {tw::DateTime(2024, 6, 14, 20, 0, 0), "Friday   20:00"},
        {tw::DateTime(2024, 6, 14, 12, 0, 0), "Friday   12:00"},
        {tw::DateTime(2024, 6, 9, 13, 0, 0), "Sunday   13:00"},
        {tw::DateTime(2024, 6, 8, 13, 0, 0), "06/08/24   13:00"},
        {tw::DateTime(2024, 6, 7, 12, 0, 0), "06/07/24   12:00"},
        // A quotation dated after now shows its date.
        {tw::DateTime(2024, 6, 15, 12, 30, 0), "06/15/24   12:30"},
    };
    // The expected text is streamed into the failure message because these cases carry no
    // SCOPED_TRACE.
    for (const Case& c : cases) EXPECT_EQ(LastUpdateText(c.quotation, FiguresNow()), c.expected) << c.expected;
}

// A locale whose codeset is not UTF-8 names the weekday in that codeset; the column shows it in UTF-8.
TEST(ListRowTexts, LastUpdateNamesTheWeekdayOfALocaleOfAnotherCodesetInUtf8) {
    // Ok() is false when the locale could not be built. ASSERT then stops the test and prints its
    // Output, rather than comparing texts under the wrong locale.
    const tw::test::BuiltLocale locale("ru_RU", "KOI8-R");
    ASSERT_TRUE(locale.Ok()) << locale.Output();
    // Friday comes out as the locale's name in UTF-8. The date of the 8th follows the locale's
    // day.month.four-digit-year order, not the 06/08/24 of the C locale.
    EXPECT_EQ(LastUpdateText(tw::DateTime(2024, 6, 14, 20, 0, 0), FiguresNow()), "Пятница   20:00");
    EXPECT_EQ(LastUpdateText(tw::DateTime(2024, 6, 8, 13, 0, 0), FiguresNow()), "08.06.2024   13:00");
}

// The cases trace how a span is rounded. One day nine hours gives 1 and one day ten hours gives 2,
// so a remainder of ten hours or more adds a day. Exactly 89 days gives 89, and a zero span gives
// 0.
TEST(ListRowTexts, CoveredDaysCountTenHoursAsADay) {
    const tw::DateTime later = FiguresNow();
    EXPECT_EQ(CoveredDays(later, later.AddDays(-(1 + 9.0 / 24))), 1);
    EXPECT_EQ(CoveredDays(later, later.AddDays(-(1 + 10.0 / 24))), 2);
    // 0.4 seconds short of one day ten hours still counts 2, so the ten-hour threshold is met
    // within half a second.
    EXPECT_EQ(CoveredDays(later, later.AddDays(-(1 + 10.0 / 24) + 0.4 / 86400)), 2);  // within half a second
    EXPECT_EQ(CoveredDays(later, later.AddDays(-89)), 89);
    EXPECT_EQ(CoveredDays(later, later), 0);
    // A damaged file may date a quotation anywhere: no count of days then, rather than what a cast makes of it.
    for (double days : {-1e300, 1e300, 3e6, -7e5}) {
        // Day counts this far outside any calendar, in either argument order, must yield 0 from
        // CoveredDays and from CalendarDaysBack.
        EXPECT_EQ(CoveredDays(later, tw::DateTime(days)), 0) << days;
        EXPECT_EQ(CoveredDays(tw::DateTime(days), later), 0) << days;
        EXPECT_EQ(CalendarDaysBack(tw::DateTime(days), later), 0) << days;
    }
}

// The span is told in days up to 89, in months at 100 and 400 days, and in years at 1100 days. 100
// days gives 3.3 months, 400 gives 13.1 months and 1100 gives 3.0 years, each to one decimal. A
// value that rounds to zero, such as -0.001 with two decimals, is shown as +0.00 rather than
// -0.00.
TEST(ListRowTexts, ChangesAreToldInDaysMonthsOrYears) {
    struct Case {
        double value;
        long long days;
        bool percent;
        const char* expected;
    };
    const Case cases[] = {
        {5.0, 89, true, "+5.00% (89 Days)"},
        {5.0, 100, true, "+5.00% (3.3 Months)"},
        {-2.5, 1100, true, "-2.50% (3.0 Years)"},
        {0.0, 0, true, "+0.00% (0 Days)"},
        {-0.001, 5, true, "+0.00% (5 Days)"},
        {-0.001, 400, true, "+0.00% (13.1 Months)"},
        {-0.001, 5, false, "+0.00 (5 Days)"},
        {-1.5, 10, false, "-1.50 (10 Days)"},
        {12.0, 400, false, "+12.00 (13.1 Months)"},
    };
    // SignedFormat(2) sets the number of decimals of the value; the next line shows four.
    for (const Case& c : cases) EXPECT_EQ(ChangeText(c.value, c.days, c.percent, SignedFormat(2)), c.expected);
    EXPECT_EQ(ChangeText(1.0, 5, false, SignedFormat(4)), "+1.0000 (5 Days)");
}

// Each test fills item and reads the row ComputeRow makes of it at the fixed now. RowSettings
// holds percent or nominal, two decimals and a time frame of 365 days; -1 there stands for since
// the first quotation, as the day-change test uses it.
class RowTest : public ::testing::Test {
protected:
    tw::test::FiguresClock clock;
    CSekuro item;
    ListRow Row(bool percent = true) { return ComputeRow(item, RowSettings{percent, 2, 365}, FiguresNow()); }
};

// AddQuotation takes the days back, then close, low and high, and the row shows those of the
// latest quotation. The gain traces as 10 units times (60 - 52 break-even) = 80 nominal. Against
// the 500 invested at the average price of 50, that 80 gives +16.00%.
TEST_F(RowTest, InvestmentGainAgainstBreakEvenInPercentAndNominal) {
    item.m_strName = "Share";
    AddQuotation(item, 2, 58, 57, 59);
    AddQuotation(item, 0.1, 60, 55, 61);
    item.m_dUnitsHeld = 10;
    item.m_dAveragePrice = 50;
    item.m_dBreakEven = 52;
    const ListRow percent = Row(true);
    EXPECT_EQ(percent.cells[0], "Share");
    EXPECT_EQ(percent.cells[3], "60.00");
    EXPECT_EQ(percent.cells[4], "55.00");
    EXPECT_EQ(percent.cells[5], "61.00");
    EXPECT_EQ(percent.cells[9], "10.00");
    EXPECT_EQ(percent.cells[10], "600.00");
    EXPECT_EQ(percent.cells[11], "+16.00%");
    EXPECT_EQ(Row(false).cells[11], "+80.00");
}

// 0.004 units still show as 0.00 in the units cell, but value and gain stay blank because the
// holding is below half a cent.
TEST_F(RowTest, HoldingsBelowHalfACentLeaveTheInvestmentCellsEmpty) {
    AddQuotation(item, 1, 60);
    item.m_dUnitsHeld = 0.004;
    item.m_dAveragePrice = 50;
    const ListRow row = Row();
    EXPECT_EQ(row.cells[9], "0.00");
    EXPECT_EQ(row.cells[10], "");
    EXPECT_EQ(row.cells[11], "");
    // Lows and highs of 0 are not shown.
    EXPECT_EQ(row.cells[4], "");
    EXPECT_EQ(row.cells[5], "");
}

// The close of 100 three days back against 110 gives +10.00% in both change columns. After a third
// quotation of 90, the previous close is 110, so the row turns to falling.
TEST_F(RowTest, DayChangeColumnsAndIconFollowThePreviousDay) {
    AddQuotation(item, 3, 100);
    AddQuotation(item, 0.2, 110);
    ListRow row = Row();
    EXPECT_EQ(row.cells[6], "+10.00% (3 Days)");
    EXPECT_EQ(row.cells[7], "+10.00% (3 Days)");
    // No quotation lies a year back; since the first one ("Max") there is.
    EXPECT_EQ(row.cells[8], "");
    EXPECT_EQ(ComputeRow(item, RowSettings{true, 2, -1}, FiguresNow()).cells[8], "+10.00% (3 Days)");
    EXPECT_EQ(row.icon, kIconRisen);
    EXPECT_EQ(row.tone, StatusTone::kRisen);
    EXPECT_EQ(Row(false).cells[6], "+10.00 (3 Days)");
    AddQuotation(item, 0.1, 90);
    row = Row();
    EXPECT_EQ(row.icon, kIconFallen);
    EXPECT_EQ(row.tone, StatusTone::kFallen);
}

// The arrow and the colour tell what the day's column shows: a change that shows as a zero, in percent or in
// the decimals chosen, is neither a rise nor a fall.
TEST_F(RowTest, AChangeThatShowsAsZeroIsNeitherARiseNorAFall) {
    struct Case {
        double last;
        bool percent;
        int decimals;
        const char* cell;
        int icon;
        StatusTone tone;
    };
    // 99.999 against 100 is -0.001%, which shows as +0.00% and so counts as unchanged. With four
    // nominal decimals the same move shows as -0.0010 and counts as a fall.
    const Case cases[] = {
        {99.999, true, 2, "+0.00% (3 Days)", kIconUnchanged, StatusTone::kNormal},
        {100.001, true, 2, "+0.00% (3 Days)", kIconUnchanged, StatusTone::kNormal},
        {99.999, false, 2, "+0.00 (3 Days)", kIconUnchanged, StatusTone::kNormal},
        {99.999, false, 4, "-0.0010 (3 Days)", kIconFallen, StatusTone::kFallen},
        {99.99, true, 2, "-0.01% (3 Days)", kIconFallen, StatusTone::kFallen},
        {100.01, false, 2, "+0.01 (3 Days)", kIconRisen, StatusTone::kRisen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << (c.percent ? " %" : " nominal") << ", " << c.decimals);
        // A fresh item per case keeps the quotations of one case out of the next.
        CSekuro changed;
        AddQuotation(changed, 3, 100);
        AddQuotation(changed, 0.2, c.last);
        const ListRow row = ComputeRow(changed, RowSettings{c.percent, c.decimals, 365}, FiguresNow());
        EXPECT_EQ(row.cells[6], c.cell);
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.tone, c.tone);
    }
}

// The close of 100.5 is above a warn-above limit of 100 but not 101, and below a warn-below limit
// of 101. The deviation cases trace as 100.5 / 80 = 1.256, 25.6% above break-even and past 20%,
// against 100.5 / 90 = 1.117, 11.7% and within it. On a warning the icon is the usual arrow
// shifted by kIconWarningOffset.
TEST_F(RowTest, LimitWarningsAddTheExclamationMark) {
    AddQuotation(item, 1, 99);
    AddQuotation(item, 0.1, 100.5);
    item.m_bWarnAbove = 1;
    item.m_dWarnAbove = 100;
    EXPECT_EQ(Row().icon, kIconWarningOffset + kIconRisen);
    // m_bWarnAbove stays set from here on; only the limit moves past the close.
    item.m_dWarnAbove = 101;
    EXPECT_EQ(Row().icon, kIconRisen);
    item.m_bWarnBelow = 1;
    item.m_dWarnBelow = 101;
    EXPECT_EQ(Row().icon, kIconWarningOffset + kIconRisen);
    item.m_bWarnBelow = 0;
    item.m_bWarnDeviation = 1;
    item.m_dWarnDeviation = 20;
    item.m_dBreakEven = 80;  // 25.6 % above
    EXPECT_EQ(Row().icon, kIconWarningOffset + kIconRisen);
    item.m_dBreakEven = 90;  // 11.7 % above
    EXPECT_EQ(Row().icon, kIconRisen);
    // No break-even price: nothing to deviate from.
    item.m_dBreakEven = 0;
    EXPECT_EQ(Row().icon, kIconRisen);
}

// Even the category cell stays empty without quotations, yet the icon still tells a cash account
// from other items.
TEST_F(RowTest, ItemsWithoutQuotationsShowOnlyTheirName) {
    item.m_strName = "Empty";
    item.m_strCategory = "Bonds";
    ListRow row = Row();
    EXPECT_EQ(row.cells[0], "Empty");
    for (int c = 1; c < kColumnCount; ++c) EXPECT_EQ(row.cells[c], "") << c;
    EXPECT_EQ(row.icon, kIconUnchanged);
    item.m_bCashAccount = 1;
    EXPECT_EQ(Row().icon, kIconCash);
}

// The value cell holds 1500.00, the latest close with one unit held, while units, changes and gain
// stay blank; the row is dark and not bold.
TEST_F(RowTest, CashAccountShowsItsBalanceAndNoChanges) {
    item.m_bCashAccount = 1;
    AddQuotation(item, 2, 1000);
    AddQuotation(item, 1, 1500);
    item.m_dUnitsHeld = 1;
    const ListRow row = Row();
    EXPECT_EQ(row.cells[6], "");
    EXPECT_EQ(row.cells[8], "");
    EXPECT_EQ(row.cells[9], "");
    EXPECT_EQ(row.cells[10], "1500.00");
    EXPECT_EQ(row.cells[11], "");
    EXPECT_EQ(row.icon, kIconCash);
    EXPECT_TRUE(row.dark);
    EXPECT_FALSE(row.bold);
}

// Without hasLast the text ends after the total. With it, the percent flag chooses between
// sinceLastPercent and sinceLast for the bracket.
TEST(ListStatusTexts, TotalInvestmentAndSelection) {
    TotalInvestment t;
    t.total = 1234.5;
    EXPECT_EQ(TotalInvestmentText(t, true), "Total investment: 1234.50");
    t.valid = true;
    EXPECT_EQ(TotalInvestmentText(t, false), "Total investment: 1234.50");
    t.hasLast = true;
    t.sinceLast = 30;
    t.sinceLastPercent = 2.5;
    EXPECT_EQ(TotalInvestmentText(t, false), "Total investment: 1234.50 (Last: +30.00)");
    EXPECT_EQ(TotalInvestmentText(t, true), "Total investment: 1234.50 (Last: +2.50%)");
    // A change that rounds to zero reads as no change does.
    t.sinceLast = -0.004;
    t.sinceLastPercent = -0.0003;
    EXPECT_EQ(TotalInvestmentText(t, false), "Total investment: 1234.50 (Last: +0.00)");
    EXPECT_EQ(TotalInvestmentText(t, true), "Total investment: 1234.50 (Last: +0.00%)");
    // A tiny positive volume still counts as a selection; its share of a negative total, 1e-4 /
    // -2000 * 100, rounds to 0.00%.
    EXPECT_EQ(SelectionText(1e-4, -2000), "Current selection's investment volume: 0.00 (0.00% of total investment)");

    EXPECT_EQ(SelectionText(500, 2000), "Current selection's investment volume: 500.00 (25.00% of total investment)");
    // A volume of zero or below reads as Ready.
    EXPECT_EQ(SelectionText(0, 2000), "Ready");
    EXPECT_EQ(SelectionText(-5, 2000), "Ready");
}

// oneEach makes the width equal to the byte count. The text stays whole when its width plus the
// margin fits. Otherwise the longest beginning is kept whose width, plus 3 for the dots, plus the
// margin fits: 2 + 3 + 2 = 7 gives "ab..." in a column of 7. At least one character is kept even
// when nothing fits, and an empty text stays empty. Five bytes hold one two-byte character and the
// dots, since cutting after three bytes would split the second.
TEST(ListShortString, CutsToTheLongestFittingBeginning) {
    const auto oneEach = [](std::string_view s) { return static_cast<int>(s.size()); };
    EXPECT_EQ(MakeShortString("abcdef", 6, 0, oneEach), "abcdef");
    EXPECT_EQ(MakeShortString("abcdef", 5, 0, oneEach), "ab...");
    EXPECT_EQ(MakeShortString("abcdef", 8, 2, oneEach), "abcdef");
    EXPECT_EQ(MakeShortString("abcdef", 7, 2, oneEach), "ab...");
    EXPECT_EQ(MakeShortString("X", 0, 0, oneEach), "X...");
    EXPECT_EQ(MakeShortString("abc", 1, 0, oneEach), "a...");
    EXPECT_EQ(MakeShortString("", 0, 12, oneEach), "");
    // Never inside a character: "ä" is two bytes.
    EXPECT_EQ(MakeShortString("\xC3\xA4\xC3\xA4\xC3\xA4", 5, 0, oneEach), "\xC3\xA4...");
}

TEST(ListShortString, ALongNameIsCutFirstAndMeasuredAFewTimes) {
    // 10,000 characters of mixed widths, as a portfolio from someone else may hold.
    std::string name;
    for (int i = 0; i < 10000; ++i) name += i % 7 == 0 ? "W" : i % 5 == 0 ? "\xC3\xA4" : "i";
    // The result is counted in characters, not bytes: a byte whose top bits are not 10 begins a
    // UTF-8 character.
    const std::string_view cut = CutCellText(name);
    size_t characters = 0;
    for (unsigned char c : cut) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 259u);
    EXPECT_EQ(CutCellText("short"), "short");

    int measured = 0;
    size_t measuredBytes = 0;
    // The measure counts its calls and the bytes handed to it; W counts three, a continuation byte
    // nothing, any other byte one.
    const auto width = [&](std::string_view s) {
        ++measured;
        measuredBytes += s.size();
        int w = 0;
        for (unsigned char c : s) w += c == 'W' ? 3 : (c & 0xC0) == 0x80 ? 0 : 1;
        return w;
    };
    // The longest fitting beginning, as trying every length from the longest down finds it.
    for (int column : {1, 5, 40, 200, 300, 2000}) {
        const std::string shortened = MakeShortString(cut, column, 12, width);
        std::string expected = std::string(cut.substr(0, 1)) + "...";
        // The reference tries every end from the longest down, skipping ends inside a character.
        // When none fits, it falls back to the first byte, a W, with the dots.
        for (size_t end = cut.size() - 1; end > 0; --end) {
            if ((static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) continue;
            if (width(cut.substr(0, end)) + 3 + 12 <= column) {
                expected = std::string(cut.substr(0, end)) + "...";
                break;
            }
        }
        EXPECT_EQ(shortened, width(cut) + 12 <= column ? std::string(cut) : expected) << column;
    }
    // A narrow column measures short beginnings only, however long the name.
    measured = 0;
    measuredBytes = 0;
    // Shortening the full 10,000-character name for a column of 40 must take at most 12
    // measurements over 200 bytes in all. It must also end where shortening the cut text ends.
    const std::string narrow = MakeShortString(name, 40, 12, width);
    EXPECT_LE(measured, 12);
    EXPECT_LE(measuredBytes, 200u) << "not a measurement per length, nor of the whole text";
    EXPECT_EQ(narrow, MakeShortString(cut, 40, 12, width)) << "the same beginning as from the cut text";
    // What is left before the dots fits the column together with the margin.
    EXPECT_LE(width(narrow.substr(0, narrow.size() - 3)) + 3 + 12, 40);
}

}  // namespace
