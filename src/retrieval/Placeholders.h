// Item placeholders ("[&name]", "[&symbol]", "[&symbol(start,length]") and date placeholders ("[&d]",
// "[&m]", "[&y]", "[&mstr.de]", ...) of URLs, search texts and rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

// Longest URL or rule text (without terminator) elsewhere in the program, and the text before the value.
inline constexpr std::size_t kUrlTextMax = 1023;
inline constexpr std::size_t kTextBeforeValueMax = 259;

// Writes `templ` into `dest` with its item placeholders replaced by `name` and `symbol`. With `escape`
// (rules that are regular expressions) the characters \ ^ $ ( ) [ ] of name and symbol get a backslash.
// Text that was inserted is never expanded again. A result longer than `maxLength` is cut there.
// Returns true when at least one placeholder was replaced.
bool ExpandItemPlaceholders(std::string_view templ, std::string& dest, std::string_view name,
                            std::string_view symbol, bool escape, std::size_t maxLength = kUrlTextMax);

// `text` with every byte but letters, digits and "-._~" written as %XX.
std::string PercentEncode(std::string_view text);

// Writes `templ` into `dest` with its date placeholders replaced by parts of `date`. With an offset above
// 0, the first of "[&d]", "[&dw]", "[&h]" and "[&min]" that is replaced first moves `date` back by that
// many days (hours for "[&h]", minutes for "[&min]") and marks it valid; the caller sees the moved date.
// A date that is not valid writes -1 for every number and nothing for a month name. Returns true when at
// least one placeholder was replaced.
bool ExpandDatePlaceholders(std::string_view templ, std::string& dest, tw::DateTime& date, int offset,
                            std::size_t maxLength = kUrlTextMax);

// ExpandDatePlaceholders with the current local date and time `now`.
bool ExpandDatePlaceholdersNow(std::string_view templ, std::string& dest, int offset, tw::DateTime now,
                               std::size_t maxLength = kUrlTextMax);
