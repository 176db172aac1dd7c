/*
 * Reads formula numbers without the C library's locale. ReadFormulaNumber scans blanks, sign,
 * digits, one decimal mark and an exponent with its own ASCII tests, rebuilds them as plain text
 * with a point and an e, and converts that text with std::from_chars. When from_chars reports the
 * value out of range, Overflows picks infinity or zero from the digit positions and the exponent.
 */
#include "formula/NumberReader.h"

#include <charconv>
#include <limits>
#include <string>

namespace formula_detail {

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

namespace {

// Where from_chars reports a value out of range: infinity when the decimal exponent is large, else zero.
bool Overflows(std::string_view intDigits, std::string_view fracDigits, std::string_view expText) {
    long long exponent = 0;
    bool negativeExponent = false;
    for (char c : expText) {
        if (c == '-') negativeExponent = true;
        // Digits stop accumulating at a billion, so the long long cannot overflow, and the
        // exponent stays far beyond any type's range.
        if (IsAsciiDigit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    }
    if (negativeExponent) exponent = -exponent;
    // The sum is the decimal exponent of the leading digit plus the written one. "12e400" gives 1
    // + 400 > 0, so infinity. "0.00012e-400" gives -4 - 400, so zero.
    long long magnitude = 0;
    const std::size_t firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string_view::npos) {
        magnitude = static_cast<long long>(intDigits.size() - firstInt) - 1;
    } else {
        const std::size_t firstFrac = fracDigits.find_first_not_of('0');
        magnitude = -static_cast<long long>(firstFrac == std::string_view::npos ? 0 : firstFrac + 1);
    }
    return magnitude + exponent > 0;
}

}  // namespace

template <typename T>
std::size_t ReadFormulaNumber(std::string_view text, char decimalPoint, T& value) {
    value = 0;
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < text.size() && text[i] == decimalPoint) {
        const std::size_t fracStart = i + 1;
        std::size_t j = fracStart;
        while (j < text.size() && IsAsciiDigit(text[j])) ++j;
        fracDigits = text.substr(fracStart, j - fracStart);
        // A lone point with no digits on either side is left unread, so "." yields no number.
        if (!intDigits.empty() || !fracDigits.empty()) i = j;
    }
    if (intDigits.empty() && fracDigits.empty()) return 0;

    std::string_view expText;
    if (i < text.size() && IsExponentLetter(text[i])) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t digitsStart = j;
        while (j < text.size() && IsAsciiDigit(text[j])) ++j;
        // An exponent letter without digits is not consumed: "2e" reads as 2 with length 1.
        if (j > digitsStart) {
            expText = text.substr(i + 1, j - i - 1);
            i = j;
        }
    }

    // A plain form that from_chars reads the same in every locale.
    std::string plain;
    plain.reserve(intDigits.size() + fracDigits.size() + expText.size() + 4);
    // An empty integer part becomes "0", so ".5" is converted as "0.5".
    plain.append(intDigits.empty() ? std::string_view("0") : intDigits);
    if (!fracDigits.empty()) {
        plain.push_back('.');
        plain.append(fracDigits);
    }
    if (!expText.empty()) {
        // d and D exponents are rewritten as e, the letter from_chars reads.
        plain.push_back('e');
        plain.append(expText);
    }
    T magnitude = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = Overflows(intDigits, fracDigits, expText) ? std::numeric_limits<T>::infinity() : T(0);
    }
    // The sign is applied after conversion, so -1e400 becomes negative infinity.
    value = negative ? -magnitude : magnitude;
    return i;
}

// The template is defined only in this file, so these two types are the ones callers can link
// against.
template std::size_t ReadFormulaNumber<double>(std::string_view, char, double&);
template std::size_t ReadFormulaNumber<long double>(std::string_view, char, long double&);

}  // namespace formula_detail
