#include "platform/Locale.h"

#include <clocale>

namespace tw {

bool InitUserLocale() { return std::setlocale(LC_ALL, "") != nullptr; }

LocaleInfo CurrentLocaleInfo() {
    const std::lconv* lc = std::localeconv();
    LocaleInfo info;
    if (lc != nullptr) {
        info.decimalPoint = lc->decimal_point != nullptr ? lc->decimal_point : "";
        info.thousandsSep = lc->thousands_sep != nullptr ? lc->thousands_sep : "";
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
