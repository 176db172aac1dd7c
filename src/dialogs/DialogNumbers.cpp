#include "dialogs/DialogNumbers.h"

#include <charconv>
#include <cmath>

#include "formula/NumberReader.h"

namespace {

using formula_detail::IsAsciiDigit;
using formula_detail::IsAsciiSpace;

// The locale's decimal point; "." for a locale that names none.
std::string_view PointOf(const NumberSeparators& marks) {
    return marks.decimalPoint.empty() ? std::string_view(".") : std::string_view(marks.decimalPoint);
}

size_t SkipSpaces(std::string_view text, size_t i) {
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    return i;
}

}  // namespace

size_t DialogDecimalMarkAt(std::string_view text, size_t at, const NumberSeparators& marks) {
    if (at >= text.size()) return 0;
    // The locale's own mark first: it may be several bytes, and a mark of other bytes, the thousands mark
    // U+066C beside the decimal point U+066B, may begin with the same byte.
    const std::string_view point = PointOf(marks);
    if (text.substr(at).starts_with(point)) return point.size();
    return text[at] == '.' || text[at] == ',' ? 1 : 0;
}

std::optional<DialogNumberAt> ScanDialogNumber(std::string_view text, size_t i, const NumberSeparators& marks) {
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
    if (const size_t markLength = DialogDecimalMarkAt(text, i, marks)) {
        const bool localePoint = text.substr(i, markLength) == PointOf(marks);
        size_t fraction = 0;
        plain += '.';
        for (i += markLength; i < text.size() && IsAsciiDigit(text[i]); ++i, ++fraction) plain += text[i];
        // The other mark before three digits groups thousands for some readers whatever this locale groups
        // with ("1,234" is 1234 in English), and "1.234,5" or "1,234.5" could be either number anywhere.
        if (!localePoint && fraction == 3 && mayGroup) return std::nullopt;
        const size_t second = DialogDecimalMarkAt(text, i, marks);
        if (second > 0 && i + second < text.size() && IsAsciiDigit(text[i + second])) return std::nullopt;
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
    return DialogNumberAt{value, i, std::move(plain)};
}

std::string FormatDialogNumber(double value, const NumberSeparators& marks) {
    // Ungrouped, so that the field reads back whole; a value that rounds to zero shows no minus.
    return FormatNumberGrouped("%.4lf", value, NumberSeparators{std::string(PointOf(marks)), ""});
}

std::optional<double> ParseDialogNumber(std::string_view text, const NumberSeparators& marks) {
    const std::optional<DialogNumberAt> number = ScanDialogNumber(text, SkipSpaces(text, 0), marks);
    if (!number || SkipSpaces(text, number->end) != text.size()) return std::nullopt;
    return number->value;
}

double ReadDialogNumber(std::string_view text, const NumberSeparators& marks) {
    const std::optional<DialogNumberAt> number = ScanDialogNumber(text, SkipSpaces(text, 0), marks);
    return number ? number->value : 0;
}
