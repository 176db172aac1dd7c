#include "platform/TextTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace {

std::string Figures(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = tw::FormatFiguresV(format, args);
    va_end(args);
    return text;
}

template <class... Args>
std::string Printf(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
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

TEST(PrintfText, AMinusZeroIsAMinusAndNoDigitButZeros) {
    for (const char* yes : {"-0", "-0.00", "  -0,000", "-0.00e+00", "-0x0p+0", "-0.0000%"}) {
        EXPECT_TRUE(tw::IsMinusZero(yes)) << yes;
    }
    for (const char* no : {"0.00", "+0.00", "-0.01", "-1e-05", "-0x1p-3", "-0xap+0", "-nan", "-inf", "-", ""}) {
        EXPECT_FALSE(tw::IsMinusZero(no)) << no;
    }
}

}  // namespace
