#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

// A locale's text in its own codeset becomes UTF-8; bytes that are no text in it, or a codeset nobody
// knows, give nothing rather than a broken character.
TEST(LocaleTest, LocaleTextBecomesUtf8FromItsCodeset) {
    struct Case {
        const char* bytes;
        const char* codeset;
        std::optional<std::string> utf8;
    };
    const Case cases[] = {
        {"\x9A", "KOI8-R", "\xC2\xA0"},                   // the thousands mark of ru_RU.KOI8-R
        {"\xA0", "ISO-8859-1", "\xC2\xA0"},               // of fr_FR.ISO-8859-1
        {"\x92", "CP1251", "\xE2\x80\x99"},                // a right single quotation mark
        {"\xA1\xA1", "EUC-JP", "\xE3\x80\x80"},           // an ideographic space of two bytes
        {"\xE2\x80\xAF", "UTF-8", "\xE2\x80\xAF"},         // a narrow no-break space stays as it is
        {",", "ANSI_X3.4-1968", ","},
        {"", "KOI8-R", ""},
        {"\xFF", "UTF-8", std::nullopt},                   // no UTF-8
        {"\xA1", "EUC-JP", std::nullopt},                  // half a character
        {"\x9A", "NO-SUCH-CODESET", std::nullopt},
        {"\x9A", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset ? c.codeset : "no codeset");
        EXPECT_EQ(tw::LocaleTextToUtf8(c.bytes, c.codeset), c.utf8);
    }
    // A long text of characters that grow in UTF-8 needs more room than a first guess gives it.
    const std::string many(1000, '\x92');
    std::string quotes;
    for (int i = 0; i < 1000; ++i) quotes += "\xE2\x80\x99";
    EXPECT_EQ(tw::LocaleTextToUtf8(many, "CP1251"), quotes);
}

TEST(LocaleTest, SeparatorsOfTheCLocale) {
    const tw::LocaleInfo info = tw::CurrentLocaleInfo();
    EXPECT_EQ(info.decimalPoint, ".");
    EXPECT_EQ(info.thousandsSep, "");
}

}  // namespace
