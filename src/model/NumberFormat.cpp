#include "model/NumberFormat.h"

#include <locale.h>  // newlocale, uselocale

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Locale.h"
#include "platform/TextTools.h"

namespace {

// Where the number lands in the formatted text: the lengths of the literal text before and after the
// one conversion, once "%%" has become "%".
struct FormatShape {
    bool valid = false;
    size_t prefixLength = 0;
    size_t suffixLength = 0;
    // The conversion's letter and precision (-1: none given), and whether its text can end in blanks or a
    // point ("-" and "#" flags).
    char letter = '\0';
    int precision = -1;
    bool paddedOrPointed = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts literal text, "%%", and exactly one conversion of a double: flags, a width and a precision of
// at most three digits each, an optional "l", and one of f F e E g G a A.
FormatShape ParseFormat(const char* format) {
    FormatShape shape;
    bool found = false;
    size_t literal = 0;
    for (size_t i = 0; format[i] != '\0';) {
        if (format[i] != '%') {
            ++literal;
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            ++literal;
            i += 2;
            continue;
        }
        if (found) return shape;  // a second conversion
        ++i;
        for (; format[i] != '\0' && std::strchr("-+ #0", format[i]) != nullptr; ++i) {
            if (format[i] == '-' || format[i] == '#') shape.paddedOrPointed = true;
        }
        int digits = 0;
        while (IsDigit(format[i])) ++i, ++digits;
        if (digits > 3) return shape;
        if (format[i] == '.') {
            ++i;
            digits = 0;
            shape.precision = 0;
            for (; IsDigit(format[i]); ++i, ++digits) shape.precision = shape.precision * 10 + (format[i] - '0');
            if (digits > 3) return shape;
        }
        if (format[i] == 'l') ++i;
        if (format[i] == '\0' || std::strchr("fFeEgGaA", format[i]) == nullptr) return shape;
        shape.letter = format[i];
        ++i;
        found = true;
        shape.prefixLength = literal;
        literal = 0;
    }
    if (!found) return shape;
    shape.suffixLength = literal;
    shape.valid = true;
    return shape;
}

std::string FormatWith(const char* format, double value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The number in `text`, between the literal text `shape` names.
std::string_view NumberIn(const std::string& text, const FormatShape& shape) {
    if (text.size() < shape.prefixLength + shape.suffixLength) return {};
    return std::string_view(text).substr(shape.prefixLength, text.size() - shape.prefixLength - shape.suffixLength);
}

bool IsNegativeZero(const std::string& text, const FormatShape& shape) {
    return tw::IsMinusZero(NumberIn(text, shape));
}

}  // namespace

double ShownValue(const char* format, double value) {
    if (format == nullptr || !std::signbit(value)) return value;
    const FormatShape shape = ParseFormat(format);
    return shape.valid && IsNegativeZero(FormatWith(format, value), shape) ? 0.0 : value;
}

double PrintedValue(const char* format, double value) {
    if (format == nullptr || !std::isfinite(value)) return value;
    const FormatShape shape = ParseFormat(format);
    if (!shape.valid) return value;
    // The digits are the same under every locale; under the C locale's numbers they read back whole.
    static const locale_t numbersOfC = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(numbersOfC);
    const std::string text = FormatWith(format, value);
    uselocale(previous);
    const std::string_view number = NumberIn(text, shape);
    size_t first = number.find_first_not_of(' ');
    if (first != std::string_view::npos && number[first] == '+') ++first;
    if (first == std::string_view::npos) return value;
    double printed = 0;
    const char* begin = number.data() + first;
    const char* end = number.data() + number.size();
    // A hexadecimal figure ("%a") stops at its "x" and keeps the value.
    const auto [stop, error] = std::from_chars(begin, end, printed);
    if (error != std::errc() || stop != end) return value;
    return printed == 0 ? 0.0 : printed;
}

bool PrintsAsZero(const char* format, double value) {
    // 10 to the power of minus each number of decimals a figure's size is judged at.
    static constexpr double kTenths[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                         1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    if (format == nullptr || !std::isfinite(value)) return value == 0;
    const FormatShape shape = ParseFormat(format);
    if (!shape.valid) return value == 0;
    // A fixed-point figure with p decimals shows only zeros exactly when its size is below half of 10^-p,
    // or on it (0.5 itself, at p = 0: the tie goes to the even 0). Well below that it is a zero, well above
    // it none; near it, and for every other figure, the printed text tells. A text that may end in blanks or
    // a point reads back as no number at all (PrintedValue then keeps the value): it is printed too.
    const auto decimals = static_cast<size_t>(shape.precision < 0 ? 6 : shape.precision);
    if ((shape.letter == 'f' || shape.letter == 'F') && !shape.paddedOrPointed && decimals < std::size(kTenths)) {
        const double size = std::fabs(value);
        if (size < 0.4 * kTenths[decimals]) return true;
        if (size > 0.6 * kTenths[decimals]) return false;
    }
    return PrintedValue(format, value) == 0;
}

NumberSeparators CurrentNumberSeparators() {
    tw::LocaleInfo marks = tw::CurrentLocaleInfo();
    return NumberSeparators{std::move(marks.decimalPoint), std::move(marks.thousandsSep)};
}

std::string FormatNumberGrouped(const char* format, double value) {
    return FormatNumberGrouped(format, value, CurrentNumberSeparators());
}

std::string FormatNumberGrouped(const char* format, double value, const NumberSeparators& separators) {
    if (format == nullptr) return {};
    const FormatShape shape = ParseFormat(format);
    if (!shape.valid) return {};
    // A value that rounds to zero shows as a zero does, without a minus.
    std::string text = FormatWith(format, value);
    if (std::signbit(value) && IsNegativeZero(text, shape)) text = FormatWith(format, 0.0);
    if (text.size() < shape.prefixLength + shape.suffixLength) return text;

    // Only the digits that the conversion itself wrote are grouped: literal text around the number
    // (a percent sign, a currency, even digits) must never move the separators.
    const size_t numberEnd = text.size() - shape.suffixLength;
    size_t first = shape.prefixLength;
    while (first < numberEnd && !IsDigit(text[first])) ++first;
    if (first == numberEnd) return text;
    size_t end = first;
    while (end < numberEnd && IsDigit(text[end])) ++end;

    // The decimal point as printf wrote it: the locale's own bytes, which the UTF-8 mark replaces.
    const std::lconv* lc = std::localeconv();
    const std::string_view printed = lc != nullptr && lc->decimal_point != nullptr ? lc->decimal_point : "";
    if (!printed.empty() && printed != separators.decimalPoint && text.compare(end, printed.size(), printed) == 0 &&
        end + printed.size() <= numberEnd) {
        text.replace(end, printed.size(), separators.decimalPoint);
    }

    if (separators.thousands.empty() || end - first <= 3) return text;
    // Insert from the right so the positions still to come stay where they were.
    for (auto at = static_cast<std::ptrdiff_t>(end) - 3; at > static_cast<std::ptrdiff_t>(first); at -= 3) {
        text.insert(static_cast<size_t>(at), separators.thousands);
    }
    return text;
}

std::optional<int> ParseInteger(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return static_cast<int>(v);
}

std::string StepInteger(const std::string& text, int delta, int min, int max) {
    const std::optional<int> current = ParseInteger(text);
    long v = current ? *current : static_cast<long>(max) + 1;
    if (v < min || v > max) {
        v = delta >= 0 ? min : max;
    } else {
        const long span = static_cast<long>(max) - min + 1;
        v = min + (((v - min + delta) % span) + span) % span;
    }
    return std::to_string(v);
}
