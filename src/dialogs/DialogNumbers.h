// The number fields of the item dialogs are exchanged as text: shown with the locale's decimal point, read
// back as finite decimal numbers only.
//
// Either decimal mark, "." or ",", reads as the decimal mark where that is all it can be, as in formulas,
// so "12.75" typed under a locale that writes 12,75 is 12.75 and not 12. The locale's own decimal point
// reads as one whatever its length (U+066B takes two bytes), so a field reads back what it was given. A mark
// that may group thousands (a mark other than the locale's decimal point before exactly three digits,
// whatever the locale groups with) or a second mark after the fraction leaves the number unread: a field
// never counts as a value other than the one it shows. No infinity, NaN or hexadecimal form is a number
// here, and neither is a value beyond the range of double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/NumberFormat.h"

// "%.4lf" of the value, with the locale's decimal point (or the one given); a value that rounds to zero shows
// as "0.0000".
std::string FormatDialogNumber(double value, const NumberSeparators& marks = CurrentNumberSeparators());

// The whole text, blanks around it aside, as one number; nothing for any other text ("Please enter a
// number.").
std::optional<double> ParseDialogNumber(std::string_view text,
                                        const NumberSeparators& marks = CurrentNumberSeparators());

// The number the text begins with (after white space): an optional sign, digits with a decimal mark, an
// optional exponent; 0 when the text does not begin with one. A formula field counts as this until its
// formula is evaluated.
double ReadDialogNumber(std::string_view text, const NumberSeparators& marks = CurrentNumberSeparators());

// A number as a field reads it, found at a place inside a longer text (a formula).
struct DialogNumberAt {
    double value;
    size_t end;         // where the number's text ends
    std::string plain;  // as every reader takes it: "-" if negative, "0", digits, ".", digits, "e", exponent
};
// The number whose text starts at `at` (a sign there belongs to it), read as a field reads its number;
// nothing where none starts, or where the field would refuse it.
std::optional<DialogNumberAt> ScanDialogNumber(std::string_view text, size_t at,
                                               const NumberSeparators& marks = CurrentNumberSeparators());

// The length of the decimal mark at `at`: ".", "," or the locale's decimal point; 0 where none stands.
size_t DialogDecimalMarkAt(std::string_view text, size_t at, const NumberSeparators& marks);
