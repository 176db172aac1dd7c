// The user's locale: the program runs under it so that numbers and dates read and print as the user
// expects; the country code comes from its territory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Environment.h"

namespace tw {

// Switches the C library to the user's locale (from the environment); false when the environment
// names a locale that is not installed, which leaves the C locale in force.
bool InitUserLocale();

struct LocaleInfo {
    std::string decimalPoint;
    std::string thousandsSep;  // may be empty
};

// The separators of the current C numeric locale, in UTF-8 as every text inside the program: a locale of
// another codeset writes its marks in that codeset (ru_RU.KOI8-R groups thousands with the byte 0x9A, a
// no-break space), so they are converted from it. A mark that cannot be converted is left out (the
// thousands separator) or taken as "." (the decimal point).
LocaleInfo CurrentLocaleInfo();

// `bytes`, a text in `codeset` (a name iconv knows, as nl_langinfo gives it), in UTF-8; nothing when the
// codeset is unknown or the bytes are no text in it.
std::optional<std::string> LocaleTextToUtf8(std::string_view bytes, const char* codeset);

// `bytes`, a text strftime wrote under the current C time locale (names of days and months, the locale's
// layouts of dates), in UTF-8: a locale of another codeset writes its names in that codeset (ru_RU.KOI8-R
// writes "May" as three bytes that are no UTF-8), so they are converted from it. Nothing when they cannot be.
std::optional<std::string> TimeTextToUtf8(std::string_view bytes);

// The ISO 3166 country code of the user's locale (the territory of LC_ADDRESS, else LC_ALL, else
// LANG; the first that names one), e.g. "de_DE.UTF-8" gives "DE". "" when none names a territory.
std::string UserCountryCode(const EnvLookup& env = SystemEnvironment());

// The territory of one locale name ("de_DE.UTF-8@euro" -> "DE"); "" when it names none.
std::string TerritoryOfLocale(const std::string& localeName);

}  // namespace tw
