/*
 * Computes the Gamma function for double and long double through one template. Non-positive
 * arguments are reflected onto positive ones. Small positive ones are shifted into [1, 2] for a
 * rational approximation and then scaled back, and larger ones use an exponentiated Stirling sum.
 * GammaLimits supplies, for each type, pi, half of ln(2 pi) and the cut-off above which the result
 * is infinity. MathTrunc and MathFmod serve the reflection, and MathGamma is the entry point the
 * Gamma function nodes call.
 */
#include "formula/MathGamma.h"

#include <cmath>
#include <limits>

namespace {

// W. J. Cody's coefficients: the rational approximation of Gamma on [1, 2] ...
constexpr double kP[8] = {-1.71618513886549492533811e+0, 2.47656508055759199108314e+1,
                          -3.79804256470945635097577e+2, 6.29331155312818442661052e+2,
                          8.66966202790413211295064e+2,  -3.14512729688483675254357e+4,
                          -3.61444134186911729807069e+4, 6.64561438202405440627855e+4};
constexpr double kQ[8] = {-3.08402300119738975254353e+1, 3.15350626979604161529144e+2,
                          -1.01515636749021914166146e+3, -3.10777167157231109440444e+3,
                          2.25381184209801510330112e+4,  4.75584627752788110767815e+3,
                          -1.34659959864969306392456e+5, -1.15132259675553483497211e+5};
// ... and the correction series of Stirling's formula.
constexpr double kC[7] = {-1.910444077728e-03,     8.4171387781295e-04,
                          -5.952379913043012e-04,  7.93650793500350248e-04,
                          -2.777777777777681622553e-03, 8.333333333333333331554247e-02,
                          5.7083835261e-03};

// Only double and long double are specialized, so Gamma compiles for those two types only.
template <typename T>
struct GammaLimits;
template <>
struct GammaLimits<double> {
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kHalfLog2Pi = 0.9189385332046727417803297;  // ln(2 pi) / 2
    // Beyond this the Stirling branch is not computed: Gamma overflows long before.
    static constexpr double kLargest = 1700.0;
};
template <>
struct GammaLimits<long double> {
    static constexpr long double kPi = 3.14159265358979323846264338327950288L;
    static constexpr long double kHalfLog2Pi = 0.91893853320467274178032973640561764L;
    // Gamma of the wider type overflows a little above 1755.
    static constexpr long double kLargest = 1800.0L;
};

template <typename T>
T Gamma(T x) {
    using Limits = GammaLimits<T>;
    constexpr T kInfinity = std::numeric_limits<T>::infinity();
    if (std::isnan(x)) return x;
    // +infinity maps to itself and -infinity to NaN.
    if (std::isinf(x)) return x > 0 ? x : std::numeric_limits<T>::quiet_NaN();

    T sign = 1;
    T fact = 1;
    T y = x;
    // Trace for x = -0.5: y = 0.5, sign stays 1, r = 0.5, fact = -pi, y becomes 1.5, res =
    // Gamma(1.5) ≈ 0.886227, and fact / res ≈ -3.5449.
    if (x <= 0) {
        // Reflection: Gamma(x) = -pi / (sin(pi r) * Gamma(1 - x)), r the fractional part of -x.
        y = -x;
        // sign is -1 when the integer part of -x is odd; for example, x = -1.5 gives y = 1.5,
        // trunc 1, sign -1.
        if (MathFmod(MathTrunc(y), T(2)) != 0) sign = -1;
        const T r = MathFmod(y, T(1));
        // Non-positive integers, including 0, hit a pole and return infinity with that sign.
        if (r == 0) return sign * kInfinity;  // a pole
        fact = -Limits::kPi / std::sin(Limits::kPi * r);
        y = y + 1;
    }

    T res;
    // For tiny y, Gamma(y) is taken as 1 / y.
    if (y < T(1e-20)) {
        res = 1 / y;
    } else if (y <= 12) {
        const T y1 = y;
        T z;
        int n = 0;
        // Below 1 the argument is shifted up by one and divided back later: y = 0.5 gives z = 0.5,
        // res ≈ Gamma(1.5), then res / 0.5 ≈ 1.772.
        if (y < 1) {
            z = y;
            y = y + 1;
        } else {
            // From 1 upward the argument is shifted down into [1, 2): y = 3.5 gives n = 2 and y =
            // 1.5, then the loop multiplies by 1.5 and 2.5, giving about 3.323.
            n = static_cast<int>(MathTrunc(y)) - 1;
            y = y - n;
            z = y - 1;
        }
        T xnum = 0;
        T xden = 1;
        for (int i = 0; i < 8; ++i) {
            xnum = (xnum + T(kP[i])) * z;
            xden = xden * z + T(kQ[i]);
        }
        res = xnum / xden + 1;
        if (y1 < y) {
            res = res / y1;
        } else if (y1 > y) {
            for (int i = 0; i < n; ++i) {
                res = res * y;
                y = y + 1;
            }
        }
    } else if (y <= Limits::kLargest) {
        const T ysq = y * y;
        T sum = T(kC[6]);
        // The correction series is summed in powers of 1/y^2 by Horner steps, then ln Gamma is
        // assembled and exponentiated.
        for (int i = 0; i < 6; ++i) sum = sum / ysq + T(kC[i]);
        sum = sum / y - y + Limits::kHalfLog2Pi;
        sum = sum + (y - T(0.5)) * std::log(y);
        res = std::exp(sum);
    } else {
        res = kInfinity;
    }

    res = res * sign;
    // fact stays 1 when x > 0, so only reflected arguments take this quotient.
    if (fact != 1) res = fact / res;
    return res;
}

}  // namespace

double MathGamma(double x) { return Gamma(x); }
long double MathGamma(long double x) { return Gamma(x); }

double MathTrunc(double x) { return std::trunc(x); }
long double MathTrunc(long double x) { return std::trunc(x); }

// Truncation keeps the sign of a: MathFmod(-3.5, 1) is -0.5. Gamma passes only non-negative y
// here.
double MathFmod(double a, double b) { return a - MathTrunc(a / b) * b; }
long double MathFmod(long double a, long double b) { return a - MathTrunc(a / b) * b; }
