#include "model/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/BuiltLocale.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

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
                      // A value that rounds to zero shows as a zero does, in every form of the conversion.
                      GroupedCase{"%.2lf", -0.001, ".", ",", "0.00"},
                      GroupedCase{"%+4.2lf", -0.004, ".", ",", "+0.00"},
                      GroupedCase{"%8.4lf%%", -0.00004, ",", ".", "  0,0000%"},
                      GroupedCase{"%.0lf", -0.0, ".", ",", "0"},
                      GroupedCase{"%.1e", -0.0, ".", ",", "0.0e+00"},
                      GroupedCase{"-%.2lf", -0.001, ".", ",", "-0.00"},
                      GroupedCase{"%.2lf", -0.006, ".", ",", "-0.01"},
                      GroupedCase{"%.3lf", -1000.0001, ".", ",", "-1,000.000"},
                      // Only one conversion of a double is accepted.
                      GroupedCase{"%d", 1234, ".", ",", ""},
                      GroupedCase{"%s", 1234, ".", ",", ""},
                      GroupedCase{"%f %f", 1234, ".", ",", ""},
                      GroupedCase{"%*f", 1234, ".", ",", ""},
                      GroupedCase{"%Lf", 1234, ".", ",", ""},
                      GroupedCase{"no number", 1234, ".", ",", ""}));

TEST(FormatNumberGrouped, TextWithoutDigitsStaysAsFormatted) {
    EXPECT_EQ(FormatNumberGrouped("%.2lf", std::nan(""), NumberSeparators{".", ","}), "nan");
    EXPECT_EQ(FormatNumberGrouped("%.2lf", -std::nan(""), NumberSeparators{".", ","}), "-nan");
    EXPECT_EQ(FormatNumberGrouped("%.2lf", -HUGE_VAL, NumberSeparators{".", ","}), "-inf");
}

// For a text that prints the value among other conversions: only a value that rounds to zero changes.
TEST(FormatNumberGrouped, ShownValueIsAZeroWhereTheFormatShowsOne) {
    EXPECT_FALSE(std::signbit(ShownValue("%+2.2lf", -0.004)));
    EXPECT_EQ(ShownValue("%+2.2lf", -0.004), 0.0);
    EXPECT_FALSE(std::signbit(ShownValue("%.4lf", -0.0)));
    EXPECT_EQ(ShownValue("%.2lf", -0.006), -0.006);
    EXPECT_EQ(ShownValue("%.4lf", -0.001), -0.001);
    EXPECT_EQ(ShownValue("%.2lf", 0.001), 0.001);
    EXPECT_TRUE(std::isnan(ShownValue("%.2lf", -std::nan(""))));
    EXPECT_EQ(ShownValue("%d", -0.001), -0.001) << "a format it does not take changes nothing";
}

// The numbers of a locale that writes a decimal comma, built for the test (its numbers alone, which take no
// time to build), in force while it lives. Ok() is false where the system cannot build one.
class CommaLocale {
public:
    CommaLocale() {
        std::ofstream(folder.File("comma.src")) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                                   "grouping 3;3\nEND LC_NUMERIC\n";
        tw::test::RunTool("/usr/bin/localedef", {"-c", "-i", folder.File("comma.src"), "-f", "ANSI_X3.4-1968",
                                                 folder.File("xx_XX")}, {}, folder.Path());
        setenv("LOCPATH", folder.Path().c_str(), 1);
        m_ok = std::setlocale(LC_NUMERIC, "xx_XX") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool Ok() const { return m_ok; }

private:
    tw::test::ScratchFolder folder;
    bool m_ok = false;
};

// What a warning or a colour judges: the figure as the user reads it, under any locale.
TEST(PrintedValue, IsTheValueAsItsTextShowsIt) {
    struct Case {
        const char* format;
        double value;
        double printed;
    };
    const Case cases[] = {
        {"%.2f", -2.8e-17, 0},       {"%.2f", -0.006, -0.01},       {"%+2.2lf", 0.004, 0},
        {"%3.4lf", 1000.00004, 1000}, {"%8.2lf%%", 1234.567, 1234.57}, {"%.0lf", 2.5, 2},
        {"%.1e", -1234.5, -1200},    {"(%.2f)!", -5.004, -5},
    };
    const auto check = [&cases] {
        for (const Case& c : cases) {
            const double printed = PrintedValue(c.format, c.value);
            EXPECT_EQ(printed, c.printed) << c.format << " " << c.value;
            EXPECT_FALSE(std::signbit(printed) && printed == 0) << c.format << " " << c.value;
        }
    };
    check();
    {
        const CommaLocale comma;
        if (comma.Ok()) {
            ASSERT_EQ(FormatNumberGrouped("%.2f", 1234.5), "1.234,50");
            check();
        } else {
            ADD_FAILURE() << "no locale with a decimal comma could be built";
        }
    }
    // What is no finite number, or a format of another form, stays as it is.
    EXPECT_TRUE(std::isnan(PrintedValue("%.2f", std::nan(""))));
    EXPECT_EQ(PrintedValue("%.2f", -HUGE_VAL), -HUGE_VAL);
    EXPECT_EQ(PrintedValue("%d", 0.004), 0.004);
    EXPECT_EQ(PrintedValue("%.1a", 0.004), 0.004);
}

// PrintsAsZero tells most figures by their size alone: over values on and next to half of the last decimal's
// unit, exact ties and random magnitudes, it says what PrintedValue says.
TEST(PrintedValue, AFigureJudgedByItsSizeIsAZeroExactlyWhenItsTextIsOne) {
    std::vector<double> values = {0.0, 0.5, 1.5, 2.5, 0.25, 0.125, 0.005, 0.0049999999999999999,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                  HUGE_VAL, std::nan("")};
    for (int p = 0; p <= 25; ++p) {
        for (const double at : {0.5, 0.4, 0.6, 1.0}) {
            double below = at * std::pow(10.0, -p);
            double above = below;
            values.push_back(below);
            for (int step = 0; step < 4; ++step) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, 1.0);
                values.insert(values.end(), {below, above, below * (1 - 1e-12), above * (1 + 1e-12)});
            }
        }
    }
    std::mt19937_64 random(60);
    std::uniform_real_distribution<double> magnitude(-30, 3);
    for (int i = 0; i < 2000; ++i) values.push_back(std::pow(10.0, magnitude(random)));
    const size_t positive = values.size();
    for (size_t i = 0; i < positive; ++i) values.push_back(-values[i]);
    for (const char* format : {"%+2.2lf", "%+3.0lf", "%+3.4lf", "%3.2lf", "%.lf", "%f", "%08.3f", "% .5F", "%.22f",
                               "%.23f", "%8.2lf%%", "(%.2f)!", "%-8.2f", "%#.0f", "%.1e", "%g", "%d", "%.2f %.2f"}) {
        for (const double v : values) {
            ASSERT_EQ(PrintsAsZero(format, v), PrintedValue(format, v) == 0) << format << " " << v;
        }
    }
    EXPECT_TRUE(PrintsAsZero("%+2.2lf", -0.004));
    EXPECT_FALSE(PrintsAsZero("%+2.2lf", -0.006));
    EXPECT_TRUE(PrintsAsZero("%.0lf", 0.5)) << "a tie goes to the even 0";
    EXPECT_FALSE(PrintsAsZero("%.2f", 0.005)) << "the double nearest 0.005 lies beyond it";
}

TEST(FormatNumberGrouped, UsesTheSeparatorsOfTheCurrentLocale) {
    // The tests run under the C locale, which has no thousands separator.
    EXPECT_EQ(FormatNumberGrouped("%4.2lf", 1234567.891), "1234567.89");
}

// A locale whose codeset is not UTF-8 writes its marks in that codeset: ru_RU.KOI8-R and fr_FR.ISO-8859-1
// group thousands with a no-break space, the byte 0x9A in one and 0xA0 in the other. Inside the program they
// are UTF-8, as every text is, whatever locale the other categories come from.
TEST(FormatNumberGrouped, MarksOfALocaleOfAnotherCodesetAreUtf8) {
    const std::pair<const char*, const char*> locales[] = {{"ru_RU", "KOI8-R"}, {"fr_FR", "ISO-8859-1"}};
    const std::string noBreakSpace = "\xC2\xA0";
    for (const auto& [source, codeset] : locales) {
        SCOPED_TRACE(std::string(source) + "." + codeset);
        const tw::test::BuiltLocale locale(source, codeset);
        ASSERT_TRUE(locale.Ok()) << "the locale could not be built (its sources come with the package locales): "
                                 << locale.Output();
        for (const char* characters : {"", "C"}) {
            SCOPED_TRACE(*characters ? "characters of the C locale" : "characters of the same locale");
            if (*characters) std::setlocale(LC_CTYPE, characters);
            const NumberSeparators marks = CurrentNumberSeparators();
            EXPECT_EQ(marks.thousands, noBreakSpace);
            EXPECT_EQ(marks.decimalPoint, ",");
            EXPECT_EQ(FormatNumberGrouped("%4.2lf", 10819.6), "10" + noBreakSpace + "819,60");
            EXPECT_EQ(FormatNumberGrouped("%+.1lf%%", -1234567.25), "-1" + noBreakSpace + "234" + noBreakSpace + "567,2%");
        }
    }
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
