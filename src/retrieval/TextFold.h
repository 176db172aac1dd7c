// Lower-casing of page text for case-insensitive searches. Pages arrive in Windows-1252 or in UTF-8,
// and neither the C locale nor a UTF-8 locale folds their non-ASCII letters byte by byte.
#pragma once

#include <string>
#include <string_view>

// Lower-cases `text` in place without changing its length: ASCII letters; a well-formed UTF-8
// sequence of a Latin letter that Windows-1252 also has (À-Þ, Š, Œ, Ž, Ÿ) is lowered in UTF-8; any
// other well-formed UTF-8 sequence is left alone; every other byte counts as Windows-1252.
void FoldCaseInPlace(std::string& text);
std::string FoldCase(std::string_view text);
