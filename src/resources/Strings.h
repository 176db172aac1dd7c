// The user-visible texts of the program, keyed by their resource numbers.
#pragma once

#include <cstdarg>
#include <string>

namespace tw {

// The string that template lists show for an item's own quote-server definition (in place of a template).
constexpr int kLocalDefinitionString = 40035;
// What a comparison chart's title says when its items have no quotations over a common span of time.
constexpr int kNoCommonPeriodString = 61071;

// The text of string resource `id`; an unknown number gives "".
const std::string& LoadString(int id);

// printf-style text of any length; a figure that rounds to zero prints as a zero does (tw::FormatFiguresV).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text of string resource `id` with its conversions filled in as FormatText does (the formats are the
// table's own, never text from outside).
std::string FormatString(int id, ...);

// A failure's text followed by the system's own words for its cause, the errno `error`: as a sentence of
// its own after a text that ends one ("Failed to save document. File too large."), else after a colon
// ("File could not be saved (27): File too large"). The text alone when `error` is 0.
std::string WithCause(const std::string& text, int error);

}  // namespace tw
