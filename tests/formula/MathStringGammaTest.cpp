// Number text, string replacement, and the Gamma function with its helpers.
#include <cmath>
#include <limits>
#include <string>

#include "formula/MathGamma.h"
#include "formula/MathString.h"
#include "FormulaTestSupport.h"

namespace {

// Each row pairs a value with the text CMathString must give at 6 significant digits. Moderate
// magnitudes stay in fixed notation, as with 0.0001. Smaller or larger ones switch to an exponent
// with a sign and at least two digits: 123456789 rounds to 1.23457E+08, and 1e-5 becomes 1E-05.
// Infinities and NaN are spelled INF, -INF and NAN.
TEST(MathStringTest, FormatsSixSignificantDigitsWithAPoint) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {0.5, "0.5"},        {100, "100"},         {1e-5, "1E-05"},  {123456789, "1.23457E+08"},
        {2.0 / 3, "0.666667"}, {-0.25, "-0.25"},   {kInf, "INF"},    {-kInf, "-INF"},
        {kNaN, "NAN"},       {1234567, "1.23457E+06"}, {0.0001, "0.0001"},
    };
    for (const Row& row : rows) EXPECT_EQ(std::string(CMathString(row.value, 6)), row.text) << row.value;
    // The long double literal lies past a double's range, so the expected text needs the value
    // formatted with its three-digit exponent rather than turned into INF.
    EXPECT_EQ(std::string(CMathString(1e999L, 6)), "1E+999");
    // The second argument is the count of significant digits, so 3.14159265 at 3 gives 3.14.
    EXPECT_EQ(std::string(CMathString(3.14159265, 3)), "3.14");
}

// Without a limit argument, ReplaceAll stops after ten replacements and returns how many it made.
// Of the twelve points here, the first ten become commas and the rest stay.
TEST(MathStringTest, ReplaceAllStopsAfterTenAndResumesBehindTheReplacement) {
    std::string points = "1.2.3.4.5.6.7.8.9.10.11.12.13";
    EXPECT_EQ(CMathString::ReplaceAll(points, ".", ","), 10);
    EXPECT_EQ(points, "1,2,3,4,5,6,7,8,9,10,11.12.13");

    // Replacing "(" with itself returns 3 rather than reaching the limit of ten, which shows the
    // search resumes behind the inserted text instead of finding it again.
    std::string parens = "((x)+(y))";
    EXPECT_EQ(CMathString::ReplaceAll(parens, "(", "("), 3);
    EXPECT_EQ(parens, "((x)+(y))");

    std::string text = "abc";
    // A null, empty or absent pattern each give 0 and leave the text unchanged.
    EXPECT_EQ(CMathString::ReplaceAll(text, nullptr, "x"), 0);
    EXPECT_EQ(CMathString::ReplaceAll(text, "", "x"), 0);
    EXPECT_EQ(CMathString::ReplaceAll(text, "z", "x"), 0);
    EXPECT_EQ(text, "abc");

    std::string many(25, '[');
    // An explicit limit of 100 lets all 25 brackets be replaced.
    EXPECT_EQ(CMathString::ReplaceAll(many, "[", "(", 100), 25);
    EXPECT_EQ(many, std::string(25, '('));

    std::string s = "abcdef";
    // ReplaceAt replaces a count of characters from a position. A count running past the end is
    // cut at the end, so "ef" becomes "!". A position past the end appends.
    EXPECT_TRUE(CMathString::ReplaceAt(s, 2, 2, "XY"));
    EXPECT_EQ(s, "abXYef");
    EXPECT_TRUE(CMathString::ReplaceAt(s, 4, 99, "!"));
    EXPECT_EQ(s, "abXY!");
    EXPECT_TRUE(CMathString::ReplaceAt(s, 99, 1, "?"));
    EXPECT_EQ(s, "abXY!?");
}

template <typename T>
class MathGammaTest : public ::testing::Test {};
// Each typed test below runs once for every type in NumberTypes.
TYPED_TEST_SUITE(MathGammaTest, NumberTypes);

TYPED_TEST(MathGammaTest, Values) {
    using T = TypeParam;
    // The square root of pi, from acos(-1). Gamma(0.5) equals it, and Gamma(-0.5) = Gamma(0.5) /
    // -0.5 = -2 * rootPi.
    const double rootPi = std::sqrt(std::acos(-1.0));
    struct Row {
        double x;
        double gamma;
        double tolerance;
    };
    // Whole arguments give factorials, Gamma(n) = (n-1)!, so Gamma(5) = 24 and Gamma(12) = 11! =
    // 39916800. Near zero Gamma behaves like 1/x, so 1e-25 gives 1e25. Each tolerance is handed to
    // Close together with the expected value.
    const Row rows[] = {
        {1, 1, 0},
        {2, 1, 0},
        {5, 24, 0},
        {12, 39916800, 0},
        {0.5, rootPi, 1e-15},
        {-0.5, -2 * rootPi, 1e-15},
        {-1.5, 2.3632718012073547, 1e-12},
        {1e-25, 1e25, 1e-15},
        {171.5, 9.483367566824795e307, 1e-12},
        {30, 8.841761993739702e30, 1e-13},
        // The poles and what lies beyond the range: infinity, no stand-in number.
        {0, kInf, 0},
        {-1, -kInf, 0},
        {-2, kInf, 0},
        {-1e300, kInf, 0},
        {kNaN, kNaN, 0},
        {kInf, kInf, 0},
        {-kInf, kNaN, 0},
        {2000, kInf, 0},
        {-2000.5, 0, 0},
    };
    for (const Row& row : rows) {
        const T value = MathGamma(static_cast<T>(row.x));
        EXPECT_TRUE(Close(value, row.gamma, row.tolerance)) << "Gamma(" << row.x << ")";
    }
    // 171! overflows a double but not the wider type, which is computed natively.
    if constexpr (sizeof(T) == sizeof(double)) {
        // Gamma(172) = 171!, which is more than a double can hold, so a double-sized type must
        // give infinity.
        EXPECT_EQ(MathGamma(T(172)), std::numeric_limits<T>::infinity());
    } else if (std::numeric_limits<T>::max_exponent > std::numeric_limits<double>::max_exponent) {
        // Dividing by 1e300 brings 171!, about 1.241e309, into double range before the comparison.
        EXPECT_NEAR(static_cast<double>(MathGamma(T(172)) / T(1e300)), 1.2410180702176678e9, 1e-3);
        EXPECT_EQ(MathGamma(T(1800)), std::numeric_limits<T>::infinity());
    }
}

// MathFmod keeps the dividend's sign, so -3.5 mod 1 is -0.5 and -7 mod 2 is -1. MathTrunc rounds
// toward zero. The values 1e300 and -4e9 lie outside a 32-bit int, and their results must still be
// exact.
TYPED_TEST(MathGammaTest, TruncAndFmodStayInFloatingPoint) {
    using T = TypeParam;
    EXPECT_EQ(MathFmod(T(-3.5), T(1)), T(-0.5));
    EXPECT_EQ(MathFmod(T(5), T(2)), T(1));
    EXPECT_EQ(MathFmod(T(-7), T(2)), T(-1));
    EXPECT_EQ(MathTrunc(T(-2.7)), T(-2));
    EXPECT_EQ(MathTrunc(T(1e300)), T(1e300));
    EXPECT_EQ(MathTrunc(T(-4e9)), T(-4e9));
    EXPECT_EQ(MathFmod(T(1e300), T(2)), T(0));
}

}  // namespace
