// Display text of amounts: a printf-style number with the locale's thousands separator in its integer part.
#pragma once

#include <string>

// The separators a locale uses for numbers.
struct NumberSeparators {
    std::string decimalPoint;
    std::string thousands;
};

// The decimal point and thousands separator of the C library's current numeric locale.
NumberSeparators CurrentNumberSeparators();

// `format` holds exactly one conversion of a double ("%4.2lf", "%.0lf%%", ...) and any literal text.
// The value is formatted with it and the separator goes between groups of three digits of the integer
// part that the conversion produced; text before or after the number is never split. A format that is
// not of that form yields an empty text.
std::string FormatNumberGrouped(const char* format, double value);

// The same, rendered as under a locale with the given separators: the number's decimal point becomes
// `separators.decimalPoint` and `separators.thousands` groups the integer part.
std::string FormatNumberGrouped(const char* format, double value, const NumberSeparators& separators);
