#include "platform/TextTools.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <vector>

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

std::string RandomNameLetters(std::size_t count) {
    static std::atomic<std::uint64_t> counter{0};
    std::vector<unsigned char> bytes(count);
    if (count > 0 && ::getrandom(bytes.data(), count, 0) != static_cast<ssize_t>(count)) {
        // Only where the kernel has no such call.
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(::getpid());
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string letters;
    letters.reserve(count);
    for (const unsigned char b : bytes) letters += kNameLetters[b % kNameLetters.size()];
    return letters;
}

std::string PathCutInMiddle(std::string_view path, std::size_t most) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (path.size() <= most) return std::string(path);
    if (most < kEllipsis.size()) return {};
    const auto continuation = [&](std::size_t at) {
        return at < path.size() && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80;
    };
    const std::size_t kept = most - kEllipsis.size();
    // The end holds the name, which says most: it gets the odd byte.
    std::size_t head = kept / 2;
    std::size_t tail = path.size() - (kept - head);
    while (head > 0 && continuation(head)) --head;
    while (continuation(tail)) ++tail;
    std::string cut(path.substr(0, head));
    cut += kEllipsis;
    cut += path.substr(tail);
    return cut;
}

// ---------------------------------------------------------------- printf's text for figures
namespace {

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

// One conversion of a format: where it starts and ends (one past its letter), whether width or precision
// come from an argument, the precision it gives itself, whether it prints the locale's own digits (the
// flag "I"), its length modifier and its letter.
struct Conversion {
    std::size_t start = 0;  // of its "%"
    std::size_t end = 0;
    bool argumentWidth = false;
    bool argumentPrecision = false;
    int precision = -1;  // none given; a "." without digits gives 0, and a long run of digits stops at kManyDigits
    bool localDigits = false;
    Length length = Length::kNone;
    char letter = '\0';
};

// More decimals than any figure's size is judged at (see PrintsMinusZero).
constexpr int kManyDigits = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the conversion that starts at format[at] == '%' (not "%%"). False for one this does not walk: a
// positional argument, %n, %m, a length modifier that does not fit its letter, or no letter at all.
bool ReadConversion(const char* format, std::size_t at, Conversion& c) {
    c.start = at;
    std::size_t i = at + 1;
    while (format[i] != '\0' && std::strchr("-+ #0'I", format[i]) != nullptr) {
        if (format[i] == 'I') c.localDigits = true;
        ++i;
    }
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
            c.precision = 0;
            for (; IsDigit(format[i]); ++i) c.precision = std::min(c.precision * 10 + (format[i] - '0'), kManyDigits);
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

// A format as FormatFiguresV walks it: its conversions in order, whether one of them prints a floating-point
// figure, or that it cannot be walked.
struct ReadFormat {
    bool walkable = false;
    bool figures = false;
    std::vector<Conversion> conversions;
};

void Read(const char* format, ReadFormat& read) {
    read.conversions.clear();
    read.walkable = ForEachConversion(format, [&read](const Conversion& c) {
        read.conversions.push_back(c);
        return true;
    });
    read.figures = std::any_of(read.conversions.begin(), read.conversions.end(),
                               [](const Conversion& c) { return std::strchr("fFeEgGaA", c.letter) != nullptr; });
}

struct FormatHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The reading of `format`. A program prints its figures with a few dozen formats, many thousands of times
// (a refresh of the list prints several figures per row), so each thread reads each format once; a format
// longer than any of the program's own is read into `scratch` each time instead.
const ReadFormat& ReadOnce(const char* format, ReadFormat& scratch) {
    constexpr std::size_t kLongestKept = 512;
    constexpr std::size_t kMostKept = 256;
    const std::string_view text(format);
    if (text.size() > kLongestKept) {
        Read(format, scratch);
        return scratch;
    }
    thread_local std::unordered_map<std::string, ReadFormat, FormatHash, std::equal_to<>> kept;
    if (const auto it = kept.find(text); it != kept.end()) return it->second;
    // Formats built from data (a number of decimals) are few too; should many arrive, start afresh.
    if (kept.size() >= kMostKept) kept.clear();
    ReadFormat& read = kept[std::string(text)];
    Read(format, read);
    return read;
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

// Hands each conversion of a walkable format, in order, to `visit(conversion, width, precision, value)` with
// its argument; stops when a visit gives false.
template <class Visit>
bool VisitArguments(const std::vector<Conversion>& conversions, va_list& args, Visit visit) {
    for (const Conversion& c : conversions) {
        const int width = c.argumentWidth ? va_arg(args, int) : 0;
        const int precision = c.argumentPrecision ? va_arg(args, int) : 0;
        if (!VisitArgument(c, width, precision, args, visit)) return false;
    }
    return true;
}

// 10 to the power of minus each number of decimals a figure's size is judged at.
constexpr double kTenths[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
                              1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Whether conversion `c` (of `format`) prints `value`, whose sign bit is set, as IsMinusZero text. A fixed-point
// figure ("%f") with p decimals shows only zeros exactly when its size is below half of 10^-p, or on it (that
// is 0.5 itself, at p = 0: a tie goes to the even 0); so a size well below that is one, a size well above it
// none, and only a size near it is printed to tell. Every other figure is printed to tell, as is one in the
// locale's own digits.
template <class T>
bool PrintsMinusZero(const char* format, const Conversion& c, int width, int precision, T value) {
    if ((c.letter == 'f' || c.letter == 'F') && !c.localDigits) {
        // printf writes "-nan" and "-inf": no digit.
        if (!std::isfinite(value)) return false;
        const int given = c.argumentPrecision ? precision : c.precision;
        // A precision left out, or a negative one from an argument, is 6.
        const auto decimals = static_cast<std::size_t>(given < 0 ? 6 : given);
        if (decimals < std::size(kTenths)) {
            const T size = std::fabs(value);
            if (size < static_cast<T>(0.4) * static_cast<T>(kTenths[decimals])) return true;
            if (size > static_cast<T>(0.6) * static_cast<T>(kTenths[decimals])) return false;
        }
    }
    const std::string directive(format + c.start, c.end - c.start);
    std::string text;
    return AppendConversion(text, directive.c_str(), c, width, precision, value) && IsMinusZero(text);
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
    ReadFormat scratch;
    const ReadFormat& read = ReadOnce(format, scratch);
    // Only a negative figure can show a zero with a minus; a text without one prints whole, as vsnprintf
    // prints it. A va_list handed on by value cannot be walked by reference portably: each walk takes a copy.
    if (!read.walkable || !read.figures) return Plain(format, args);
    bool minusZero = false;
    va_list walk;
    va_copy(walk, args);
    VisitArguments(read.conversions, walk, [&](const Conversion& c, int width, int precision, auto value) {
        if constexpr (std::is_floating_point_v<decltype(value)>) {
            minusZero = std::signbit(value) && PrintsMinusZero(format, c, width, precision, value);
        }
        return !minusZero;
    });
    va_end(walk);
    if (!minusZero) return Plain(format, args);

    const auto textOf = [format](const Conversion& c) { return std::string(format + c.start, c.end - c.start); };
    std::string out;
    std::size_t literal = 0;
    va_copy(walk, args);
    const bool printed =
        VisitArguments(read.conversions, walk, [&](const Conversion& c, int width, int precision, auto value) {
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
