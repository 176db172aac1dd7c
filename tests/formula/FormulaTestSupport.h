// Shared pieces of the formula tests: the number types and decimal marks every corpus runs under, and
// a value comparison that allows for the number type's precision.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

template <typename T, char DecimalPoint>
struct FormulaConfig {
    using Number = T;
    static constexpr char kDecimalPoint = DecimalPoint;
};

using FormulaConfigs = ::testing::Types<FormulaConfig<double, '.'>, FormulaConfig<double, ','>,
                                        FormulaConfig<long double, '.'>, FormulaConfig<long double, ','>>;

class FormulaConfigNames {
public:
    template <typename C>
    static std::string GetName(int) {
        return std::string(sizeof(typename C::Number) == sizeof(double) ? "Double" : "LongDouble") +
               (C::kDecimalPoint == '.' ? "Point" : "Comma");
    }
};

using NumberTypes = ::testing::Types<double, long double>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal when both are NaN, both the same infinity, or close relative to the expected magnitude.
template <typename T>
::testing::AssertionResult Close(T actual, double expected, double tolerance = 1e-12) {
    if (std::isnan(expected)) {
        if (std::isnan(actual)) return ::testing::AssertionSuccess();
    } else if (std::isinf(expected)) {
        if (actual == static_cast<T>(expected)) return ::testing::AssertionSuccess();
    } else if (std::fabs(static_cast<double>(actual) - expected) <= tolerance * std::fmax(1.0, std::fabs(expected))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << static_cast<double>(actual) << ", expected " << expected;
}
