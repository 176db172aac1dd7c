#include "platform/TextTools.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <type_traits>

namespace tw {

std::string Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

bool IEquals(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// ---------------------------------------------------------------- printf's text for figures
namespace {

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

// One conversion of a format: where it starts and ends (one past its letter), whether width or precision
// come from an argument, its length modifier and its letter.
struct Conversion {
    std::size_t start = 0;  // of its "%"
    std::size_t end = 0;
    bool argumentWidth = false;
    bool argumentPrecision = false;
    Length length = Length::kNone;
    char letter = '\0';
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the conversion that starts at format[at] == '%' (not "%%"). False for one this does not walk: a
// positional argument, %n, %m, a length modifier that does not fit its letter, or no letter at all.
bool ReadConversion(const char* format, std::size_t at, Conversion& c) {
    c.start = at;
    std::size_t i = at + 1;
    while (format[i] != '\0' && std::strchr("-+ #0'I", format[i]) != nullptr) ++i;
    if (format[i] == '*') {
        c.argumentWidth = true;
        ++i;
    } else {
        while (IsDigit(format[i])) ++i;
    }
    if (format[i] == '.') {
        ++i;
        if (format[i] == '*') {
            c.argumentPrecision = true;
            ++i;
        } else {
            while (IsDigit(format[i])) ++i;
        }
    }
    switch (format[i]) {
        case 'h':
            c.length = format[i + 1] == 'h' ? Length::kChar : Length::kShort;
            i += c.length == Length::kChar ? 2 : 1;
            break;
        case 'l':
            c.length = format[i + 1] == 'l' ? Length::kLongLong : Length::kLong;
            i += c.length == Length::kLongLong ? 2 : 1;
            break;
        case 'q': c.length = Length::kLongLong, ++i; break;
        case 'j': c.length = Length::kMax, ++i; break;
        case 'z':
        case 'Z': c.length = Length::kSize, ++i; break;
        case 't': c.length = Length::kPtrDiff, ++i; break;
        case 'L': c.length = Length::kLongDouble, ++i; break;
        default: break;
    }
    c.letter = format[i];
    if (c.letter == '\0') return false;
    c.end = i + 1;
    const bool floating = std::strchr("fFeEgGaA", c.letter) != nullptr;
    if (floating) return c.length == Length::kNone || c.length == Length::kLong || c.length == Length::kLongDouble;
    if (c.length == Length::kLongDouble) return false;
    if (std::strchr("diouxX", c.letter) != nullptr) return true;
    if (c.letter == 'c' || c.letter == 's') return c.length == Length::kNone || c.length == Length::kLong;
    if (c.letter == 'C' || c.letter == 'S' || c.letter == 'p') return c.length == Length::kNone;
    return false;
}

// Hands each conversion of `format`, in order, to `step` ("%%" is text); false as soon as one cannot be read
// or `step` gives false.
template <class Step>
bool ForEachConversion(const char* format, Step step) {
    for (std::size_t i = 0; format[i] != '\0'; ++i) {
        if (format[i] != '%') continue;
        if (format[i + 1] == '%') {
            ++i;
            continue;
        }
        Conversion c;
        if (!ReadConversion(format, i, c) || !step(c)) return false;
        i = c.end - 1;
    }
    return true;
}

bool Walkable(const char* format) {
    return ForEachConversion(format, [](const Conversion&) { return true; });
}

std::string Plain(const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    const auto length = static_cast<std::size_t>(n);
    if (length < sizeof small) return std::string(small, length);
    std::string text(length + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(length);
    return text;
}

// Appends one conversion's text; false when printf fails on it.
template <class... Args>
bool AppendPrinted(std::string& out, const char* directive, Args... args) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, directive, args...);
    if (n < 0) return false;
    const auto length = static_cast<std::size_t>(n);
    if (length < sizeof small) {
        out.append(small, length);
        return true;
    }
    const std::size_t start = out.size();
    out.resize(start + length + 1);
    std::snprintf(out.data() + start, length + 1, directive, args...);
    out.resize(start + length);
    return true;
}

// The same with the width and the precision that the conversion takes from arguments.
template <class T>
bool AppendConversion(std::string& out, const char* directive, const Conversion& c, int width, int precision, T value) {
    if (c.argumentWidth && c.argumentPrecision) return AppendPrinted(out, directive, width, precision, value);
    if (c.argumentWidth) return AppendPrinted(out, directive, width, value);
    if (c.argumentPrecision) return AppendPrinted(out, directive, precision, value);
    return AppendPrinted(out, directive, value);
}

template <class Signed, class Visit>
bool VisitInteger(const Conversion& c, int width, int precision, va_list& args, Visit& visit) {
    using Unsigned = std::make_unsigned_t<Signed>;
    // Types narrower than int arrive promoted to int.
    using SignedArgument = std::conditional_t<(sizeof(Signed) < sizeof(int)), int, Signed>;
    using UnsignedArgument = std::conditional_t<(sizeof(Signed) < sizeof(int)), unsigned, Unsigned>;
    if (c.letter == 'd' || c.letter == 'i') return visit(c, width, precision, va_arg(args, SignedArgument));
    return visit(c, width, precision, va_arg(args, UnsignedArgument));
}

// Takes the conversion's argument from `args` as the type the conversion names, and hands it to `visit`.
template <class Visit>
bool VisitArgument(const Conversion& c, int width, int precision, va_list& args, Visit& visit) {
    switch (c.letter) {
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (c.length == Length::kLongDouble) return visit(c, width, precision, va_arg(args, long double));
            return visit(c, width, precision, va_arg(args, double));
        case 'c':
            if (c.length == Length::kLong) return visit(c, width, precision, va_arg(args, wint_t));
            return visit(c, width, precision, va_arg(args, int));
        case 'C': return visit(c, width, precision, va_arg(args, wint_t));
        case 's':
            if (c.length == Length::kLong) return visit(c, width, precision, va_arg(args, const wchar_t*));
            return visit(c, width, precision, va_arg(args, const char*));
        case 'S': return visit(c, width, precision, va_arg(args, const wchar_t*));
        case 'p': return visit(c, width, precision, va_arg(args, void*));
        default: break;
    }
    switch (c.length) {
        case Length::kChar: return VisitInteger<signed char>(c, width, precision, args, visit);
        case Length::kShort: return VisitInteger<short>(c, width, precision, args, visit);
        case Length::kLong: return VisitInteger<long>(c, width, precision, args, visit);
        case Length::kLongLong: return VisitInteger<long long>(c, width, precision, args, visit);
        case Length::kMax: return VisitInteger<std::intmax_t>(c, width, precision, args, visit);
        case Length::kSize: return VisitInteger<std::make_signed_t<std::size_t>>(c, width, precision, args, visit);
        case Length::kPtrDiff: return VisitInteger<std::ptrdiff_t>(c, width, precision, args, visit);
        default: return VisitInteger<int>(c, width, precision, args, visit);
    }
}

// Hands each conversion of a walkable `format`, in order, to `visit(conversion, width, precision, value)`
// with its argument; stops when a visit gives false.
template <class Visit>
bool VisitArguments(const char* format, va_list& args, Visit visit) {
    return ForEachConversion(format, [&](const Conversion& c) {
        const int width = c.argumentWidth ? va_arg(args, int) : 0;
        const int precision = c.argumentPrecision ? va_arg(args, int) : 0;
        return VisitArgument(c, width, precision, args, visit);
    });
}

// The literal text of the format from `from` to `to`, "%%" as "%".
void AppendLiteral(std::string& out, const char* format, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        out += format[i];
        if (format[i] == '%') ++i;
    }
}

}  // namespace

bool IsMinusZero(std::string_view number) {
    // In a hexadecimal figure ("%a") the letters a to f are digits too.
    const bool hex = number.find_first_of("xX") != std::string_view::npos;
    bool zero = false;
    for (char c : number) {
        if (c == '0') {
            zero = true;
        } else if (IsDigit(c) || (hex && std::strchr("abcdefABCDEF", c) != nullptr)) {
            return false;
        }
    }
    return zero && number.find('-') != std::string_view::npos;
}

std::string FormatFiguresV(const char* format, va_list args) {
    if (format == nullptr) return {};
    if (!Walkable(format)) return Plain(format, args);
    const auto textOf = [format](const Conversion& c) { return std::string(format + c.start, c.end - c.start); };
    // Only a negative figure can show a zero with a minus; a text without one prints whole, as vsnprintf
    // prints it. A va_list handed on by value cannot be walked by reference portably: each walk takes a copy.
    bool minusZero = false;
    va_list walk;
    va_copy(walk, args);
    VisitArguments(format, walk, [&](const Conversion& c, int width, int precision, auto value) {
        if constexpr (std::is_floating_point_v<decltype(value)>) {
            std::string text;
            minusZero = std::signbit(value) && AppendConversion(text, textOf(c).c_str(), c, width, precision, value) &&
                        IsMinusZero(text);
        }
        return !minusZero;
    });
    va_end(walk);
    if (!minusZero) return Plain(format, args);

    std::string out;
    std::size_t literal = 0;
    va_copy(walk, args);
    const bool printed = VisitArguments(format, walk, [&](const Conversion& c, int width, int precision, auto value) {
        AppendLiteral(out, format, literal, c.start);
        literal = c.end;
        const std::string conversion = textOf(c);
        const std::size_t start = out.size();
        if (!AppendConversion(out, conversion.c_str(), c, width, precision, value)) return false;
        if constexpr (std::is_floating_point_v<decltype(value)>) {
            if (IsMinusZero(std::string_view(out).substr(start))) {
                out.resize(start);
                return AppendConversion(out, conversion.c_str(), c, width, precision, decltype(value)(0));
            }
        }
        return true;
    });
    va_end(walk);
    // As vsnprintf's failure gives: no text.
    if (!printed) return {};
    AppendLiteral(out, format, literal, std::strlen(format));
    return out;
}

}  // namespace tw
