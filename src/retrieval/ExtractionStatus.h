// Result codes and error texts shared by every quotation extraction (rules, text search, import).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ExtractionStatus {
enum : int {
    kOk = 0,
    kNoMatch = 1,         // no match, a matching error, too many groups, or the end of the text reached
    kTextNotFound = 2,    // the text before the value is not on the page
    kBadNumber = 3,       // a number text that does not convert
    kBadRule = 4,         // the rule does not compile
    kBadGroup = 5,        // a group number beyond the match, or no quotation placeholder
    kFileUnreadable = 6,  // the page file cannot be read
};
}  // namespace ExtractionStatus

// Error texts travel in buffers of 260 characters elsewhere in the program (terminator included).
inline constexpr std::size_t kExtractionErrorTextMax = 259;

// Stores `text` as an error text, cut to the length the rest of the program expects.
void SetExtractionErrorText(std::string& errorText, std::string_view text);
// The error text that `make` gives for `paths`, made to fit the length the rest of the program expects: where it
// would be longer, the paths are cut in their middle, each by its share, rather than the text at its end, which
// says why behind them.
std::string ErrorTextNaming(const std::vector<std::string>& paths,
                            const std::function<std::string(const std::vector<std::string>&)>& make);
// printf-style variant of SetExtractionErrorText.
void FormatExtractionErrorText(std::string& errorText, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// What an error text shows of the page at a failure: the first 50 characters of `text`, followed by
// " [...]" when `text` is longer.
std::string ExtractionSnippet(std::string_view text);
