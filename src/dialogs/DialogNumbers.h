// The number fields of the item dialogs are exchanged as text: shown with the locale's decimal point, read
// back as finite decimal numbers only.
//
// Either decimal mark, "." or ",", reads as the decimal mark where that is all it can be, as in formulas,
// so "12.75" typed under a locale that writes 12,75 is 12.75 and not 12. A mark that may group thousands
// (a mark other than the locale's decimal point before exactly three digits, whatever the locale groups
// with) or a second mark after the fraction leaves the number unread: a field never counts as a value
// other than the one it shows. No infinity, NaN or hexadecimal form is a number here, and neither is a
// value beyond the range of double.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/NumberFormat.h"

// "%.4lf" of the value, with the locale's decimal point; a value that rounds to zero shows as "0.0000".
std::string FormatDialogNumber(double value);

// The whole text, blanks around it aside, as one number; nothing for any other text ("Please enter a
// number.").
std::optional<double> ParseDialogNumber(std::string_view text,
                                        const NumberSeparators& marks = CurrentNumberSeparators());

// The number the text begins with (after white space): an optional sign, digits with a decimal mark, an
// optional exponent; 0 when the text does not begin with one. A formula field counts as this until its
// formula is evaluated.
double ReadDialogNumber(std::string_view text, const NumberSeparators& marks = CurrentNumberSeparators());
