#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleTest, TerritoryOfLocaleNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "DE"}, {"en_US", "US"},   {"ca_ES@valencia", "ES"}, {"sr_RS.UTF-8@latin", "RS"},
        {"de_at", "AT"},       {"C", ""},         {"POSIX", ""},            {"C.UTF-8", ""},
        {"es_419.UTF-8", ""},  {"en_USA", ""},    {"", ""},                 {"_DE", "DE"},
    };
    for (const auto& [name, territory] : cases) EXPECT_EQ(tw::TerritoryOfLocale(name), territory) << name;
}

TEST(LocaleTest, CountryComesFromAddressThenAllThenLang) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* country;
    };
    const Case cases[] = {
        {{{"LC_ADDRESS", "fr_CH.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "CH"},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "DE"},
        {{{"LC_ADDRESS", ""}, {"LC_ALL", ""}, {"LANG", "en_GB.UTF-8"}}, "GB"},
        {{{"LC_ADDRESS", "C.UTF-8"}, {"LANG", "pt_BR.UTF-8"}}, "BR"},
        {{{"LANG", "C"}}, ""},
        {{{"LANG", "POSIX"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::UserCountryCode(tw::FixedEnvironment(c.env)), c.country);
}

TEST(LocaleTest, SeparatorsOfTheCLocale) {
    const tw::LocaleInfo info = tw::CurrentLocaleInfo();
    EXPECT_EQ(info.decimalPoint, ".");
    EXPECT_EQ(info.thousandsSep, "");
}

}  // namespace
