#include "platform/TextTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Figures(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = tw::FormatFiguresV(format, args);
    va_end(args);
    return text;
}

// What the C library prints, measured first so that it is never cut (through vsnprintf, which the compiler does
// not try to size and so does not warn of a cut that cannot happen).
std::string Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Every conversion but a figure that rounds to zero prints byte for byte as printf prints it: the texts are
// formatted conversion by conversion, and an argument taken as the wrong type would shift all that follow.
// The figure at the end, -0.01 in "%.1f", shows that the format was walked and its last argument reached.
#define EXPECT_AS_PRINTF(format, ...) \
    EXPECT_EQ(Figures(format "|%.1f" __VA_OPT__(, ) __VA_ARGS__, -0.01), \
              Printf(format "|%.1f" __VA_OPT__(, ) __VA_ARGS__, 0.0))

TEST(PrintfText, EveryOtherConversionPrintsAsPrintfPrintsIt) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_AS_PRINTF("%s; %s; %s; %3.4lf; %3.4lf; %3.4lf; %3.4lf; %0.0lf\r\n", "ALV", "2024-06-14", "12:00", 220.0,
                     -0.006, 1e300, -1.5, 12345.5);
    EXPECT_AS_PRINTF("%3.4lf %3.4lf %3.4lf %3.4lf %g %e %a %A", inf, -inf, nan, -nan, -1e-300, -2.5e-7, -0.75, 3.0);
    EXPECT_AS_PRINTF("%d|%i|%u|%x|%X|%#o|%5d|%-5d|%05d|%+d|% d", -7, 42, 4000000000u, 255u, 255u, 8u, 3, 3, -3, 3, 3);
    EXPECT_AS_PRINTF("%hhd %hd %ld %lld %lli %llu %jd %zu %zd %td %qd", -1, -2, -3L, -4LL, 5LL, 6ULL, intmax_t{-7},
                     size_t{8}, ptrdiff_t{-9}, ptrdiff_t{10}, 11LL);
    EXPECT_AS_PRINTF("%c%c %-6s|%6s|%.2s %p %ls %lc", 'a', 'b', "left", "right", "cut", static_cast<void*>(nullptr),
                     L"wide", static_cast<wint_t>(L'w'));
    EXPECT_AS_PRINTF("%*d|%-*d|%.*f|%*.*f|%.*f|%*s", 6, 1, 6, 2, 3, 1.23456, 9, 2, -4.5, -1, 2.5, -4, "x");
    EXPECT_AS_PRINTF("%.3Lf %Lg 100%% %5.1f%%", 1.0005L, -2.5L, 99.95);
    EXPECT_AS_PRINTF("%300.2f|%s", -1.5, std::string(500, 'z').c_str());
    EXPECT_AS_PRINTF("no conversion at all");
    // What it cannot walk it leaves to printf whole.
    EXPECT_EQ(Figures("%2$s %1$.2f", -0.001, "b"), "b -0.00");
}

TEST(PrintfText, AFigureThatRoundsToZeroPrintsAsAZeroDoes) {
    EXPECT_EQ(Figures("%.2f", -0.001), "0.00");
    EXPECT_EQ(Figures("(%.2f)!", -2.8e-17), "(0.00)!");
    EXPECT_EQ(Figures("%+2.2lf%%", -0.004), "+0.00%");
    EXPECT_EQ(Figures("%8.4lf%%", -0.00004), "  0.0000%");
    EXPECT_EQ(Figures("%s; %3.4lf; %3.4lf; %0.0lf", "A", -0.00001, -0.5, -0.4), "A; 0.0000; -0.5000; 0");
    EXPECT_EQ(Figures("%.3f %g %e %a", -0.0, -0.0, -0.0, -0.0), "0.000 0 0.000000e+00 0x0p+0");
    EXPECT_EQ(Figures("%.3Lf|%*.*f|%-6.1f|", -0.0001L, 6, 2, -0.001, -0.01), "0.000|  0.00|0.0   |");
    EXPECT_EQ(Figures("%.2f", -0.005), "-0.01") << "the double nearest -0.005 lies beyond it";
}

// The values whose text is hardest to foretell from their size: those on and next to half of the last
// decimal's unit (0.005 for two decimals), on both sides of the margins within which the text is printed to
// tell, on exact ties, at the ends of the range of doubles, and many drawn at random over every magnitude.
std::vector<double> TrickyFigures() {
    std::vector<double> values = {0.0, 0.5, 1.5, 2.5, 0.25, 0.125, 0.0625, 0.05, 0.005, 0.045, 0.0049999999999999999,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int p = 0; p <= 26; ++p) {
        const double unit = std::pow(10.0, -p);
        for (const double at : {0.5 * unit, 0.4 * unit, 0.6 * unit, unit, 1.5 * unit, 0.5 / std::pow(10.0, p)}) {
            double below = at;
            double above = at;
            values.push_back(at);
            for (int step = 0; step < 4; ++step) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, 1.0);
                values.push_back(below);
                values.push_back(above);
            }
            for (const double near : {1e-15, 1e-12, 1e-9, 1e-6, 1e-3}) {
                values.push_back(at * (1 - near));
                values.push_back(at * (1 + near));
            }
        }
    }
    std::mt19937_64 random(60);
    std::uniform_real_distribution<double> magnitude(-30, 3);
    for (int i = 0; i < 5000; ++i) values.push_back(std::pow(10.0, magnitude(random)));
    const size_t positive = values.size();
    for (size_t i = 0; i < positive; ++i) values.push_back(-values[i]);
    return values;
}

// FormatFiguresV tells a fixed-point figure that shows a zero with a minus by its size where that is certain
// and prints it only near the edge: every text stays the one that printing each figure to tell gives.
TEST(PrintfText, AFigureJudgedByItsSizeShowsWhatItsPrintedTextShows) {
    const auto told = [](const std::string& printed, const std::string& zero) {
        return tw::IsMinusZero(printed) ? zero : printed;
    };
    const std::vector<double> values = TrickyFigures();
    for (const char* format : {"%f", "%.f", "%.0f", "%.1f", "%.2lf", "%+2.2lf", "%+3.4lf", "%08.3f", "% .5F", "%#.0f",
                               "%-9.1f", "%'.2f", "%.15f", "%.21f", "%.22f", "%.23f", "%.30f", "%.2e", "%g", "%.3a"}) {
        for (const double v : values) {
            ASSERT_EQ(Figures(format, v), told(Printf(format, v), Printf(format, 0.0))) << format << " " << v;
        }
    }
    // The precision from an argument, a negative one standing for 6.
    for (const int precision : {-1, 0, 2, 6, 22, 23}) {
        for (const double v : values) {
            ASSERT_EQ(Figures("%.*f", precision, v), told(Printf("%.*f", precision, v), Printf("%.*f", precision, 0.0)))
                << precision << " " << v;
        }
    }
    for (const double v : values) {
        const long double l = static_cast<long double>(v) * (1 + 1e-18L);
        ASSERT_EQ(Figures("%.2Lf", l), told(Printf("%.2Lf", l), Printf("%.2Lf", 0.0L))) << v;
    }
}

// Each thread reads a format once and keeps what it read; what it keeps is the format's text, wherever
// that text lies and whatever lay there before.
TEST(PrintfText, AFormatReadBeforeIsReadAsItsTextSaysNow) {
    char format[16] = "%.2f";
    EXPECT_EQ(Figures(format, -0.001), "0.00");
    std::snprintf(format, sizeof format, "%%d|%%.1f");
    EXPECT_EQ(Figures(format, 7, -0.01), "7|0.0");
    std::snprintf(format, sizeof format, "%%.2f");
    EXPECT_EQ(Figures(format, -0.001), "0.00");
    // More formats than are kept: the first ones are read anew, and as they say.
    for (int width = 1; width < 600; ++width) {
        const std::string many = "%" + std::to_string(width) + ".1f";
        ASSERT_EQ(Figures(many.c_str(), -0.01), Printf(many.c_str(), 0.0)) << many;
    }
    EXPECT_EQ(Figures(format, -0.006), "-0.01");
    const std::string longer = std::string(2000, 'x') + "%.1f";
    EXPECT_EQ(Figures(longer.c_str(), -0.01), std::string(2000, 'x') + "0.0");
}

TEST(PrintfText, AMinusZeroIsAMinusAndNoDigitButZeros) {
    for (const char* yes : {"-0", "-0.00", "  -0,000", "-0.00e+00", "-0x0p+0", "-0.0000%"}) {
        EXPECT_TRUE(tw::IsMinusZero(yes)) << yes;
    }
    for (const char* no : {"0.00", "+0.00", "-0.01", "-1e-05", "-0x1p-3", "-0xap+0", "-nan", "-inf", "-", ""}) {
        EXPECT_FALSE(tw::IsMinusZero(no)) << no;
    }
}

// A path longer than its room keeps its start and its name, an ellipsis between, and fills the room without a
// character cut in two; one that fits stays whole.
TEST(PathCutInMiddle, APathTooLongKeepsItsStartAndItsNameAroundAnEllipsis) {
    struct Case {
        const char* path;
        std::size_t most;
        const char* cut;
    };
    const Case cases[] = {
        {"/opt/tw/libexec/tw-match", 24, "/opt/tw/libexec/tw-match"},
        {"/opt/tw/libexec/tw-match", 13, "/opt/\u2026match"},
        {"/opt/tw/libexec/tw-match", 14, "/opt/\u2026-match"},
        {"/\u00e4\u00e4/\u00f6\u00f6", 8, "/\u2026\u00f6"},  // no half of a letter on either side
        {"/opt/tw/libexec/tw-match", 3, "\u2026"},
        {"/opt/tw/libexec/tw-match", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.most));
        const std::string cut = tw::PathCutInMiddle(c.path, c.most);
        EXPECT_EQ(cut, c.cut);
        EXPECT_LE(cut.size(), c.most);
    }
}

}  // namespace
