#include "dialogs/DialogNumbers.h"

#include <charconv>
#include <cmath>

#include "formula/NumberReader.h"
#include "formula/Parser.h"
#include "resources/Strings.h"

std::string FormatDialogNumber(double value) { return tw::FormatText("%.4lf", value); }

double ReadDialogNumber(std::string_view text) {
    using formula_detail::IsAsciiDigit;
    using formula_detail::IsAsciiSpace;
    const char point = LocaleDecimalPoint();
    size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    // The form from_chars reads in every locale: sign, digits, ".", digits, exponent.
    std::string plain;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    plain += '0';  // so that ".5" reads as well
    size_t digits = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits) plain += text[i];
    if (i < text.size() && text[i] == point) {
        plain += '.';
        for (++i; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits) plain += text[i];
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const size_t first = j;
        for (; j < text.size() && IsAsciiDigit(text[j]); ++j) exponent += text[j];
        if (j > first) plain += exponent;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    (void)end;
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}
