// The parser's own number reader, independent of the C library's locale and of its extra number forms.
#pragma once

#include <cstddef>
#include <string_view>

namespace formula_detail {

// ASCII classification: formulas compare and classify bytes the same way in every locale.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);

// Reads the number at the start of text: leading white space, an optional sign, digits with at most one
// decimal point (or the point followed by digits), and an optional exponent of e, E, d or D, an optional
// sign and at least one digit. No hexadecimal form and no words for infinity or not-a-number. A value
// beyond the type's range reads as infinity, one below it as zero. Returns the characters consumed,
// 0 (and value 0) when the text holds no number there.
template <typename T>
std::size_t ReadFormulaNumber(std::string_view text, char decimalPoint, T& value);

}  // namespace formula_detail
