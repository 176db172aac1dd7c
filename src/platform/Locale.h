// The user's locale: the program runs under it so that numbers and dates read and print as the user
// expects; the country code comes from its territory.
#pragma once

#include <string>

#include "platform/Environment.h"

namespace tw {

// Switches the C library to the user's locale (from the environment); false when the environment
// names a locale that is not installed, which leaves the C locale in force.
bool InitUserLocale();

struct LocaleInfo {
    std::string decimalPoint;
    std::string thousandsSep;  // may be empty
};

// The separators of the current C locale.
LocaleInfo CurrentLocaleInfo();

// The ISO 3166 country code of the user's locale (the territory of LC_ADDRESS, else LC_ALL, else
// LANG; the first that names one), e.g. "de_DE.UTF-8" gives "DE". "" when none names a territory.
std::string UserCountryCode(const EnvLookup& env = SystemEnvironment());

// The territory of one locale name ("de_DE.UTF-8@euro" -> "DE"); "" when it names none.
std::string TerritoryOfLocale(const std::string& localeName);

}  // namespace tw
