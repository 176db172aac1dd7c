// Month names written into URLs and read back from pages.
#pragma once

#include <string_view>

enum class MonthNameTable { ShortEnglish, ShortGerman, ShortPortuguese, LongEnglish, LongGerman, LongPortuguese };

// Lower-case name of `month` (1-12) from `table`, in UTF-8; "" for a month outside 1-12.
std::string_view MonthName(MonthNameTable table, int month);

// The month (1-12) of the first name, months in calendar order, whose first characters equal all of
// `text` without regard to case; 0 when none does or `text` is empty. English, German and Portuguese
// names are known, the ones with non-ASCII letters in Windows-1252 and in UTF-8 spelling.
int MonthFromName(std::string_view text);
