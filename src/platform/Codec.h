// Windows-1252 at the file boundary, UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Every byte has a character (the five unassigned bytes map to the C1 controls of the same value).
std::string Cp1252ToUtf8(std::string_view cp1252);
// A character outside Windows-1252, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);
// The same, except that a character outside Windows-1252 and a malformed sequence stay as the bytes they
// were: a text that is searched for keeps every character it cannot express unchanged, not as a "?".
std::string Utf8ToCp1252KeepingOthers(std::string_view utf8);
// UTF-16 little-endian code units to UTF-8; false for an unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

}  // namespace tw
