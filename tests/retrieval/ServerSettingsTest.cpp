// Quote-server and import-source templates in the registry store.
#include "retrieval/ServerSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "support/ScratchFolder.h"

namespace {

class ServerSettingsTest : public ::testing::Test {
protected:
    // Each test gets a fresh store on registry.reg in its own scratch folder.
    void SetUp() override { tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_dir.File("registry.reg"))); }
    void TearDown() override { tw::SetRegistryForTesting(nullptr); }

    // The same key that SaveServerSettings writes, so tests can seed or inspect values directly.
    static tw::RegPath ServerKey(const std::string& name) { return tw::RegPath::Root().Child("Server").Child(name); }

    tw::test::ScratchFolder m_dir;
};

// Loading a template that does not exist resets every loaded field to its default and sets the
// name, overwriting the values left over.
TEST_F(ServerSettingsTest, AMissingTemplateLoadsTheDefaults) {
    ServerSettings s;
    s.URL = "left over";
    s.Timeout = 5;
    s.reserved[2] = 77;
    LoadServerSettings("Nowhere", s);
    ServerSettings expected;
    expected.name = "Nowhere";
    // Loading never writes reserved, so equality holds only when the value set before the load is
    // carried over here too.
    expected.reserved[2] = 77;  // never touched
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.Timeout, 60);
    EXPECT_EQ(s.TAUSEND, ".");
    EXPECT_EQ(s.DECIMAL, ",");
    EXPECT_EQ(s.NoCaseSensitiv, 1);
    EXPECT_EQ(s.RegExpQuotationIndex, 1);
    EXPECT_EQ((std::vector<int>{s.bRegExpExtractDate, s.RegExpDayIndex, s.RegExpMonthIndex, s.RegExpYearIndex,
                                s.bRegExpExtractTime, s.RegExpHourIndex, s.RegExpMinuteIndex}),
              (std::vector<int>{0, 2, 3, 4, 0, 5, 6}));
}

TEST_F(ServerSettingsTest, MissingValuesOfAnExistingTemplate) {
    ASSERT_TRUE(tw::Registry().SetString(ServerKey("Only URL"), "URL", "http://example.test/[&symbol]"));
    // Timeout stored as a text is a type mismatch; the load keeps 60 instead of failing.
    ASSERT_TRUE(tw::Registry().SetString(ServerKey("Only URL"), "Timeout", "not a number"));
    ServerSettings s;
    LoadServerSettings("Only URL", s);
    EXPECT_EQ(s.URL, "http://example.test/[&symbol]");
    EXPECT_EQ(s.TAUSEND, "");  // a missing text is empty ...
    EXPECT_EQ(s.DECIMAL, ",");  // ... except the decimal separator
    EXPECT_EQ(s.Timeout, 60);   // a missing or mistyped number keeps its default
    EXPECT_EQ(s.NoCaseSensitiv, 1);
    EXPECT_EQ(s.Format, 0);
}

// The save uses the name argument and not s.name, and it writes neither SymbolInfo nor
// SymbolSearchUrl.
TEST_F(ServerSettingsTest, SaveAndLoadRoundTrip) {
    ASSERT_TRUE(tw::Registry().SetString(ServerKey("Bourse"), "SymbolInfo", "ISIN or ticker"));
    ServerSettings s;
    s.name = "ignored";
    s.URL = "https://quotes.example.test/q?s=[&symbol]";
    s.Timeout = 25;
    s.TAUSEND = "";
    s.DECIMAL = ".";
    s.Format = 2;
    s.Text_before_Value = "Letzter Kurs \xE2\x82\xAC";
    s.Nr_HTML_before_Value = 3;
    s.Numbers_before_Value = 1;
    s.NoCaseSensitiv = 0;
    s.Filtering = 1;
    s.RegExp = "([0-9.]+)\\s+[&day]";
    s.SymbolInfo = "not written";
    s.SymbolSearchUrl = "not written either";
    ASSERT_TRUE(SaveServerSettings("Bourse", s));

    ServerSettings back;
    LoadServerSettings("Bourse", back);
    ServerSettings expected = s;
    expected.name = "Bourse";
    expected.SymbolInfo = "ISIN or ticker";  // what the template held survives the save
    // Never written and absent from the key, so it loads as empty.
    expected.SymbolSearchUrl = "";
    EXPECT_EQ(back, expected);

    ImportServerSettings imp;
    imp.URL = "https://history.example.test/[&symbol]?from=[&from_day]";
    imp.TAUSEND = " ";
    imp.DECIMAL = ",";
    imp.Format = 1;
    imp.NoCaseSensitiv = 0;
    imp.RegExp = "[&day].[&month].[&year];[&quotation_close]";
    ASSERT_TRUE(SaveImportServerSettings("History", imp));
    ImportServerSettings impBack;
    LoadImportServerSettings("History", impBack);
    imp.name = "History";
    // The import round trip keeps every field; only the name comes from the argument.
    EXPECT_EQ(impBack, imp);

    // Only the written values exist in the file.
    uint32_t dword;
    std::string text;
    // GetString and GetDword return false for a value that does not exist.
    EXPECT_FALSE(tw::Registry().GetString(ServerKey("Bourse"), "SymbolSearchUrl", text));
    EXPECT_FALSE(tw::Registry().GetDword(ServerKey("Bourse"), "RegExpQuotationIndex", dword));
}

TEST_F(ServerSettingsTest, ListingAndDeleting) {
    // EnumServerNames clears its output first, so the stale entry disappears.
    std::vector<std::string> names = {"stale"};
    EnumServerNames(names);
    EXPECT_TRUE(names.empty());

    ServerSettings s;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(SaveServerSettings(name, s));
    ImportServerSettings imp;
    ASSERT_TRUE(SaveImportServerSettings("Source", imp));
    EnumServerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EnumImportServerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Source"}));

    EXPECT_TRUE(DeleteServerSettings("Beta"));
    // Deleting a template that does not exist still reports success.
    EXPECT_TRUE(DeleteServerSettings("Never There"));
    EnumServerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(DeleteImportServerSettings("Source"));
    EnumImportServerNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ServerSettingsTest, RefusedNamesWriteNothing) {
    ServerSettings s;
    ASSERT_TRUE(SaveServerSettings("Kept", s));
    const std::string tooLong(1024, 'n');
    // Refused: empty, backslash, tab, newline and 1024 characters; 1023 characters is accepted.
    for (const std::string& name : {std::string(), std::string("..\\Options"), std::string("Server\\Kept"),
                                    std::string("tab\tname"), std::string("line\nbreak"), tooLong}) {
        EXPECT_FALSE(IsValidTemplateName(name));
        EXPECT_FALSE(SaveServerSettings(name, s));
        EXPECT_FALSE(DeleteServerSettings(name));
        EXPECT_FALSE(SaveImportServerSettings(name, ImportServerSettings()));
        EXPECT_FALSE(DeleteImportServerSettings(name));
        ServerSettings loaded;
        // A refused name still loads the defaults and keeps the name, without touching the store.
        LoadServerSettings(name, loaded);
        EXPECT_EQ(loaded.name, name);
        EXPECT_EQ(loaded.Timeout, 60);
    }
    EXPECT_TRUE(IsValidTemplateName(std::string(1023, 'n')));
    std::vector<std::string> names;
    EnumServerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept"}));
    // Only the Server key exists, so no refused import save created ImportServer.
    EXPECT_EQ(tw::Registry().EnumSubKeys(tw::RegPath::Root()), (std::vector<std::string>{"Server"}));
}

TEST_F(ServerSettingsTest, TextsAreLimitedTo1023Characters) {
    ServerSettings s;
    // 1020 ASCII plus four two-byte characters are 1024 characters in 1028 bytes.
    s.URL = std::string(1020, 'u') + "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";  // 1024 characters
    ASSERT_TRUE(SaveServerSettings("Long", s));
    ServerSettings back;
    LoadServerSettings("Long", back);
    // The round trip keeps the first 1023 characters and drops the last whole character, not a
    // single byte.
    EXPECT_EQ(back.URL, std::string(1020, 'u') + "\xC3\xA4\xC3\xB6\xC3\xBC");
}

}  // namespace
