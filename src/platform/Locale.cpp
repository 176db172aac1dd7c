#include "platform/Locale.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace tw {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The codesets the numeric and the time category's texts are written in; with glibc those of the locales
// the categories come from, even where the character category is another locale's.
#ifdef __GLIBC__
const char* NumericCodeset() { return nl_langinfo(_NL_NUMERIC_CODESET); }
const char* TimeCodeset() { return nl_langinfo(_NL_TIME_CODESET); }
#else
const char* NumericCodeset() { return nl_langinfo(CODESET); }
const char* TimeCodeset() { return nl_langinfo(CODESET); }
#endif

}  // namespace

bool InitUserLocale() { return std::setlocale(LC_ALL, "") != nullptr; }

std::optional<std::string> LocaleTextToUtf8(std::string_view bytes, const char* codeset) {
    if (codeset == nullptr) return std::nullopt;
    const iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(bytes.size() * 2 + 8, '\0');  // grows where the text does more
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t done = 0;
    bool ok = true;
    // The last round, without input, ends a stateful codeset's shift sequence.
    for (bool flush = false;;) {
        char* to = out.data() + done;
        size_t toLeft = out.size() - done;
        const size_t r = flush ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
        done = out.size() - toLeft;
        if (r == static_cast<size_t>(-1)) {
            if (errno != E2BIG) {
                ok = false;
                break;
            }
            out.resize(out.size() * 2);
            continue;
        }
        if (flush) break;
        flush = true;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

std::optional<std::string> TimeTextToUtf8(std::string_view bytes) {
    // ASCII reads alike in every codeset: the dates of most locales, and every figure of a date.
    if (IsAscii(bytes)) return std::string(bytes);
    return LocaleTextToUtf8(bytes, TimeCodeset());
}

LocaleInfo CurrentLocaleInfo() {
    const std::lconv* lc = std::localeconv();
    const std::string_view point = lc != nullptr && lc->decimal_point != nullptr ? lc->decimal_point : "";
    const std::string_view thousands = lc != nullptr && lc->thousands_sep != nullptr ? lc->thousands_sep : "";
    LocaleInfo info;
    if (IsAscii(point) && IsAscii(thousands)) {
        // ASCII reads alike in every codeset a locale can have: the marks of nearly every locale.
        info.decimalPoint = point;
        info.thousandsSep = thousands;
    } else {
        // The list asks for every figure it shows: the last conversion is kept, per thread.
        struct Conversion {
            std::string codeset;
            std::string point;
            std::string thousands;
            LocaleInfo info;
        };
        thread_local std::optional<Conversion> last;
        const char* codeset = NumericCodeset();
        if (!last || last->codeset != codeset || last->point != point || last->thousands != thousands) {
            Conversion c{codeset, std::string(point), std::string(thousands), {}};
            c.info.decimalPoint = LocaleTextToUtf8(point, codeset).value_or("");
            c.info.thousandsSep = LocaleTextToUtf8(thousands, codeset).value_or("");
            last = std::move(c);
        }
        info = last->info;
    }
    if (info.decimalPoint.empty()) info.decimalPoint = ".";
    return info;
}

std::string TerritoryOfLocale(const std::string& localeName) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = localeName.find_first_of(".@");
    const std::string head = localeName.substr(0, end);
    const std::size_t underscore = head.find('_');
    if (underscore == std::string::npos) return {};
    std::string territory = head.substr(underscore + 1);
    // Only alphabetic two-letter territories are country codes (not "419" and the like).
    if (territory.size() != 2) return {};
    for (char& c : territory) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return {};
    }
    return territory;
}

std::string UserCountryCode(const EnvLookup& env) {
    for (const char* name : {"LC_ADDRESS", "LC_ALL", "LANG"}) {
        const std::optional<std::string> value = env(name);
        if (!value || value->empty()) continue;
        std::string territory = TerritoryOfLocale(*value);
        if (!territory.empty()) return territory;
    }
    return {};
}

}  // namespace tw
