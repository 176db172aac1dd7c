/*
 * Turns numbers into "%G"-style text in capitals through std::to_chars, which does not use the
 * locale, and edits strings in place. ReplaceAll finds each match with std::string::find and hands
 * it to ReplaceAt, which clamps its window to the string.
 */
#include "formula/MathString.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// More digits than a long double holds are never meaningful; the bound keeps the text in its buffer.
constexpr int kMaxPrecision = 40;

template <typename T>
std::string FormatNumber(T value, int precision) {
    char buffer[128];
    // A negative precision becomes 0, which to_chars, like printf's %g, treats as one digit.
    const int digits = std::clamp(precision, 0, kMaxPrecision);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    // When to_chars fails, the text is empty rather than a partial number.
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    // The "%G" form: capital exponent letter, INF and NAN in capitals.
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

}  // namespace

CMathString::CMathString(double value, int precision) : std::string(FormatNumber(value, precision)) {}

CMathString::CMathString(long double value, int precision) : std::string(FormatNumber(value, precision)) {}

bool CMathString::ReplaceAt(std::string& s, std::size_t pos, std::size_t len, const char* replacement) {
    const std::size_t start = std::min(pos, s.size());
    const std::size_t count = std::min(len, s.size() - start);
    s.replace(start, count, replacement != nullptr ? replacement : "");
    return true;
}

int CMathString::ReplaceAll(std::string& s, const char* find, const char* replacement, int maxCount) {
    if (find == nullptr || *find == '\0' || maxCount <= 0) return 0;
    const char* with = replacement != nullptr ? replacement : "";
    const std::size_t findLength = std::strlen(find);
    const std::size_t withLength = std::strlen(with);
    int count = 0;
    std::size_t pos = s.find(find);
    while (pos != std::string::npos) {
        ReplaceAt(s, pos, findLength, with);
        ++count;
        // Searching resumes behind the insertion. Replacing "a" by "b" in "aaa" finds positions 0,
        // 1 and 2, then stops because next is 3, and returns 3.
        const std::size_t next = pos + withLength;
        if (next >= s.size() || count == maxCount) break;
        pos = s.find(find, next);
    }
    return count;
}
