// The number fields of the item dialogs are exchanged as text: shown with four decimals, read back as the
// number the text begins with, in the user's locale.
#pragma once

#include <string>
#include <string_view>

// "%.4lf" of the value, with the locale's decimal point.
std::string FormatDialogNumber(double value);

// The leading number of the text: white space skipped, an optional sign, digits with the locale's decimal
// point, an optional exponent; 0 when the text does not begin with a number. Texts of no finite value
// ("inf", "nan", hexadecimal forms, a number beyond the range of double) read as 0 too, so a field never
// hands an infinity or a NaN to a transaction.
double ReadDialogNumber(std::string_view text);
