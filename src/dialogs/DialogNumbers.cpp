#include "dialogs/DialogNumbers.h"

#include <charconv>
#include <cmath>

#include "formula/NumberReader.h"

namespace {

using formula_detail::IsAsciiDigit;
using formula_detail::IsAsciiSpace;

// A separator of one byte, else `fallback`: a locale whose separator takes several bytes writes neither
// "." nor "," for it.
char SingleByte(const std::string& separator, char fallback) { return separator.size() == 1 ? separator[0] : fallback; }

struct ScannedNumber {
    double value;
    size_t end;
};

// The decimal number that starts at `i`; nothing when there is none there, when it may be read in two
// ways, or when it has no finite value.
std::optional<ScannedNumber> ScanNumber(std::string_view text, size_t i, const NumberSeparators& marks) {
    const char point = SingleByte(marks.decimalPoint, '.');
    const auto isMark = [point](char c) { return c == '.' || c == ',' || c == point; };
    std::string plain;  // the form from_chars reads in every locale: sign, digits, ".", digits, exponent
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    plain += '0';  // so that ".5" reads as well
    size_t digits = 0;
    const size_t integerStart = i;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits) plain += text[i];
    // Nobody groups the thousands of "0,125" or ",125": before a group stands a digit other than 0.
    const bool mayGroup = digits > 0 && text[integerStart] != '0';
    if (i < text.size() && isMark(text[i])) {
        const char mark = text[i];
        size_t fraction = 0;
        plain += '.';
        for (++i; i < text.size() && IsAsciiDigit(text[i]); ++i, ++fraction) plain += text[i];
        // The other mark before three digits groups thousands for some readers whatever this locale groups
        // with ("1,234" is 1234 in English), and "1.234,5" or "1,234.5" could be either number anywhere.
        if (mark != point && fraction == 3 && mayGroup) return std::nullopt;
        if (i + 1 < text.size() && isMark(text[i]) && IsAsciiDigit(text[i + 1])) return std::nullopt;
        digits += fraction;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const size_t first = j;
        for (; j < text.size() && IsAsciiDigit(text[j]); ++j) exponent += text[j];
        if (j > first) {
            plain += exponent;
            i = j;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    (void)end;
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return ScannedNumber{value, i};
}

size_t SkipSpaces(std::string_view text, size_t i) {
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    return i;
}

}  // namespace

std::string FormatDialogNumber(double value) {
    // Ungrouped, so that the field reads back whole; a value that rounds to zero shows no minus.
    return FormatNumberGrouped("%.4lf", value, NumberSeparators{CurrentNumberSeparators().decimalPoint, ""});
}

std::optional<double> ParseDialogNumber(std::string_view text, const NumberSeparators& marks) {
    const std::optional<ScannedNumber> number = ScanNumber(text, SkipSpaces(text, 0), marks);
    if (!number || SkipSpaces(text, number->end) != text.size()) return std::nullopt;
    return number->value;
}

double ReadDialogNumber(std::string_view text, const NumberSeparators& marks) {
    const std::optional<ScannedNumber> number = ScanNumber(text, SkipSpaces(text, 0), marks);
    return number ? number->value : 0;
}
