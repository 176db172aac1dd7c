// Reading a quotation written with a market's thousands and decimal separators.
#pragma once

#include <string_view>

// Reads the number at the start of `text` (which runs to the end of the page, not to the end of a
// match): thousands separators are dropped, the decimal separator becomes a decimal point, a second
// decimal separator ends the number. Either separator may be empty or longer than one character; the
// thousands separator is tried first. `status` gets 0 for a number, 1 when there is no number here or it
// runs into the end of the text, 3 when the collected text does not convert (or is too long).
long double ParseQuotationNumber(std::string_view text, std::string_view thousands, std::string_view decimal,
                                 int& status);

// True when the reading above takes all of `text` as one number in the given format: an optional sign, digits
// that the thousands separator may group, and at most one decimal separator, followed by digits only. A value
// that fails here would be read as another number ("1 234,56" as 1 without a blank separator, "1.234,56" as
// 1.23456 with "," as thousands and "." as decimal separator).
bool ReadsWholeAsQuotationNumber(std::string_view text, std::string_view thousands, std::string_view decimal);
