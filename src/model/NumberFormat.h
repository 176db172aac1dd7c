// Number texts: amounts shown with the locale's thousands separator in their integer part, and the texts of
// integer fields (the options sheet's counts, a template's time-out).
#pragma once

#include <optional>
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
// not of that form yields an empty text. A value that rounds to zero in `format` (-0.001 in "%.2lf", or -0
// itself) shows as a zero does, without a minus.
std::string FormatNumberGrouped(const char* format, double value);

// The same, rendered as under a locale with the given separators: the number's decimal point becomes
// `separators.decimalPoint` and `separators.thousands` groups the integer part.
std::string FormatNumberGrouped(const char* format, double value, const NumberSeparators& separators);

// `value` as `format` (one conversion, as FormatNumberGrouped takes) shows it as far as its sign goes: 0 for
// a value that rounds to zero there, else `value` itself. For a figure that printf writes straight into a
// buffer (the chart's many labels); tw::FormatText and FormatNumberGrouped keep the same rule themselves.
double ShownValue(const char* format, double value);

// The value that `format` (one conversion, as FormatNumberGrouped takes) shows: `value` rounded to the digits
// the text has, 0 without a sign for one that shows as a zero. For judging a figure as the user reads it (a
// balance that shows "0.00" is not negative, a change that shows "+0.00%" is none). A value that is no finite
// number, or a format of another form, gives `value` itself.
double PrintedValue(const char* format, double value);
// PrintedValue(format, value) == 0, told from the value's size where that is certain: for judging many
// figures (the arrow of every row of the list).
bool PrintsAsZero(const char* format, double value);

// Reads an integer as the integer fields take it: optional blanks and sign, then digits, nothing after them
// but blanks; nothing when the text is no such number or the number does not fit an int.
std::optional<int> ParseInteger(const std::string& text);

// A spin button's step inside [min, max], wrapping around at the ends. From a text that is no number or lies
// outside the range, up goes to `min` and down to `max`.
std::string StepInteger(const std::string& text, int delta, int min, int max);
