#include "model/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

struct GroupedCase {
    const char* format;
    double value;
    const char* decimalPoint;
    const char* thousands;
    const char* expected;
};

void PrintTo(const GroupedCase& c, std::ostream* os) { *os << '"' << c.format << "\" " << c.value; }

class FormatNumberGroupedTest : public ::testing::TestWithParam<GroupedCase> {};

TEST_P(FormatNumberGroupedTest, GroupsTheIntegerDigitsOfTheNumber) {
    const GroupedCase& c = GetParam();
    EXPECT_EQ(FormatNumberGrouped(c.format, c.value, NumberSeparators{c.decimalPoint, c.thousands}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberGroupedTest,
    ::testing::Values(GroupedCase{"%4.2lf", 1234567.891, ".", ",", "1,234,567.89"},
                      GroupedCase{"%4.2lf", 1234567.891, ",", ".", "1.234.567,89"},
                      GroupedCase{"%.1lf", -1234.5, ".", ",", "-1,234.5"},
                      GroupedCase{"%.2lf", 999.99, ".", ",", "999.99"},
                      GroupedCase{"%.0lf", 1000, ".", ",", "1,000"},
                      GroupedCase{"%3.0lf", 1234567, ".", ",", "1,234,567"},
                      GroupedCase{"%4.2lf", 1234567.891, ".", "", "1234567.89"},
                      GroupedCase{"%4.2lf", 1234567.891, ".", "  ", "1  234  567.89"},
                      GroupedCase{"%10.2lf", 1234.5, ".", ",", "   1,234.50"},
                      GroupedCase{"%+.0lf", 123456, ".", ",", "+123,456"},
                      // Text around the number never moves the separators.
                      GroupedCase{"%.0lf%%", 1234567, ".", ",", "1,234,567%"},
                      GroupedCase{"%4.2lf%%", 12345.5, ",", ".", "12.345,50%"},
                      GroupedCase{"Q1 %.0lf", 12345, ".", ",", "Q1 12,345"},
                      GroupedCase{"%.0lf 2024", 12345, ".", ",", "12,345 2024"},
                      GroupedCase{"%e", 1234567, ".", ",", "1.234567e+06"},
                      // Only one conversion of a double is accepted.
                      GroupedCase{"%d", 1234, ".", ",", ""},
                      GroupedCase{"%s", 1234, ".", ",", ""},
                      GroupedCase{"%f %f", 1234, ".", ",", ""},
                      GroupedCase{"%*f", 1234, ".", ",", ""},
                      GroupedCase{"%Lf", 1234, ".", ",", ""},
                      GroupedCase{"no number", 1234, ".", ",", ""}));

TEST(FormatNumberGrouped, TextWithoutDigitsStaysAsFormatted) {
    EXPECT_EQ(FormatNumberGrouped("%.2lf", std::nan(""), NumberSeparators{".", ","}), "nan");
}

TEST(FormatNumberGrouped, UsesTheSeparatorsOfTheCurrentLocale) {
    // The tests run under the C locale, which has no thousands separator.
    EXPECT_EQ(FormatNumberGrouped("%4.2lf", 1234567.891), "1234567.89");
}

TEST(IntegerFields, SpinButtonsWrapAroundTheRange) {
    EXPECT_EQ(StepInteger("5", 1, 1, 500), "6");
    EXPECT_EQ(StepInteger("500", 1, 1, 500), "1");
    EXPECT_EQ(StepInteger("1", -1, 1, 500), "500");
    EXPECT_EQ(StepInteger("", 1, 5, 500), "5");
    EXPECT_EQ(StepInteger("900", 1, 5, 500), "5") << "outside the range: back to an end";
    EXPECT_EQ(StepInteger("900", -1, 5, 500), "500");
}

}  // namespace
