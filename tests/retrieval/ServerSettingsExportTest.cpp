/*
 * Tests how quote-server templates, import sources and the server version are exported from the
 * registry store into a registry script. Each fixture test installs its own RegistryStore on a
 * scratch file through SetRegistryForTesting and fills it with batches or single sets. It then
 * calls ExportServerSettings on a path and compares the written bytes with expected CRLF lines.
 * One test merges the script into a second store with the external tool and reloads the templates
 * to check they come back equal. Another injects file faults to check the error code, the message
 * and that the earlier file survives. A last test checks when EncodeServerSettingsScript emits
 * code-page bytes rather than UTF-8.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Codec.h"
#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "retrieval/ServerSettings.h"
#include "retrieval/ServerSettingsExport.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

using tw::RegistryStore;
using tw::RegPath;
using tw::test::ReadFileText;
using tw::test::ScratchFolder;
using tw::test::WriteFileText;

namespace {

// Path of the merge tool under the build directory, run only by the merge test.
const std::string kTool = TW_BINARY_DIR "/src/tw-regedit";
// These three keys under the root appear in the script as section headers under the full path
// shown in the expected output.
const RegPath kServers = RegPath::Root().Child("Server");
const RegPath kSources = RegPath::Root().Child("ImportServer");
const RegPath kVersion = RegPath::Root().Child("Server Version");

// Appends CRLF after every entry, including the last, so a trailing "" entry yields the final
// blank line; {"a", ""} gives "a\r\n\r\n".
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

class ServerSettingsExportTest : public ::testing::Test {
protected:
    // Each fixture test starts on an empty store backed by a file in its own scratch folder.
    void SetUp() override { UseStore(m_dir.File("source.reg")); }
    // Removes the global store so nothing set here reaches a later test.
    void TearDown() override { tw::SetRegistryForTesting(nullptr); }

    // The reference is taken before the move because the unique_ptr is empty afterwards; the
    // caller then uses it as the installed store.
    RegistryStore& UseStore(const std::string& file) {
        auto store = std::make_unique<RegistryStore>(file);
        RegistryStore& ref = *store;
        tw::SetRegistryForTesting(std::move(store));
        return ref;
    }
    // Reads the global registry, so it always follows the store that UseStore installed last.
    RegistryStore& Store() { return tw::Registry(); }

    // Writes all thirteen template values in one batch; the merge test counts exactly these
    // thirteen. Ints pass through uint32_t, so a Timeout of -1 is stored as 0xFFFFFFFF.
    // ASSERT_TRUE here only leaves this helper, not the test.
    void AddServer(const ServerSettings& s) {
        const RegPath key = kServers.Child(s.name);
        tw::RegistryBatch b;
        b.SetString(key, "URL", s.URL);
        b.SetString(key, "TAUSEND", s.TAUSEND);
        b.SetString(key, "DECIMAL", s.DECIMAL);
        b.SetString(key, "Text_before_Value", s.Text_before_Value);
        b.SetDword(key, "Timeout", static_cast<uint32_t>(s.Timeout));
        b.SetDword(key, "Format", static_cast<uint32_t>(s.Format));
        b.SetDword(key, "Nr_HTML_before_Value", static_cast<uint32_t>(s.Nr_HTML_before_Value));
        b.SetDword(key, "Numbers_before_Value", static_cast<uint32_t>(s.Numbers_before_Value));
        b.SetDword(key, "NoCaseSensitiv", static_cast<uint32_t>(s.NoCaseSensitiv));
        b.SetDword(key, "Filtering", static_cast<uint32_t>(s.Filtering));
        b.SetString(key, "RegExp", s.RegExp);
        b.SetString(key, "SymbolInfo", s.SymbolInfo);
        b.SetString(key, "SymbolSearchUrl", s.SymbolSearchUrl);
        ASSERT_TRUE(Store().Apply(b));
    }

    // Writes the eight values of an import source in one batch, the count the merge test expects
    // for a source key.
    void AddSource(const ImportServerSettings& s) {
        const RegPath key = kSources.Child(s.name);
        tw::RegistryBatch b;
        b.SetString(key, "URL", s.URL);
        b.SetString(key, "TAUSEND", s.TAUSEND);
        b.SetString(key, "DECIMAL", s.DECIMAL);
        b.SetDword(key, "Format", static_cast<uint32_t>(s.Format));
        b.SetDword(key, "NoCaseSensitiv", static_cast<uint32_t>(s.NoCaseSensitiv));
        b.SetString(key, "RegExp", s.RegExp);
        b.SetString(key, "SymbolInfo", s.SymbolInfo);
        b.SetString(key, "SymbolSearchUrl", s.SymbolSearchUrl);
        ASSERT_TRUE(Store().Apply(b));
    }

    ScratchFolder m_dir;
};

// With nothing stored, the script still holds the REGEDIT4 head and the three section headers in
// this order, and the version name falls back to "unknown" with a "b" appended.
TEST_F(ServerSettingsExportTest, EmptyStoreGivesTheHeadOnly) {
    const std::string path = m_dir.File("Server.reg");
    const ServerSettingsExportResult r = ExportServerSettings(path);
    ASSERT_TRUE(r.ok()) << r.message;
    // A successful export leaves the message empty.
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(ReadFileText(path), Lines({
                                      "REGEDIT4",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server\])",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\ImportServer\])",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server Version])",
                                      R"("Version name"="unknownb")",
                                      "",
                                  }));
}

TEST_F(ServerSettingsExportTest, GoldenScriptOfTwoTemplatesAndOneSource) {
    // The stored "Standard 3" is exported as "Standard 3b", the same "b" suffix as in the empty
    // case.
    ASSERT_TRUE(Store().SetString(kVersion, "Version name", "Standard 3"));
    // Values as the store holds them: a template with every value, one with the address only (the load fills
    // in the rest) and one import source.
    const RegPath alpha = kServers.Child("Alpha");
    // Backslashes in a value are doubled and quotes escaped in the script, as the Alpha and
    // Text_before_Value lines below show.
    ASSERT_TRUE(Store().SetString(alpha, "URL", R"(http://q.example/?s=[&symbol]&p=a\b)"));
    ASSERT_TRUE(Store().SetString(alpha, "DECIMAL", ","));
    ASSERT_TRUE(Store().SetString(alpha, "Text_before_Value", R"(Kurs: "a\b")"));
    // Dwords are written as eight lowercase hex digits: 60 becomes dword:0000003c, and 0xFFFFFFFF
    // becomes ffffffff.
    ASSERT_TRUE(Store().SetDword(alpha, "Timeout", 60));
    ASSERT_TRUE(Store().SetDword(alpha, "Format", 1));
    ASSERT_TRUE(Store().SetDword(alpha, "Nr_HTML_before_Value", 0xFFFFFFFF));
    ASSERT_TRUE(Store().SetDword(alpha, "Numbers_before_Value", 2));
    ASSERT_TRUE(Store().SetDword(alpha, "NoCaseSensitiv", 0));
    ASSERT_TRUE(Store().SetDword(alpha, "Filtering", 1));
    ASSERT_TRUE(Store().SetString(alpha, "RegExp", "<td>([0-9.,]+)</td>"));
    ASSERT_TRUE(Store().SetString(alpha, "SymbolInfo", "B\xC3\xB6rse"));  // Börse
    // Beta holds only its URL, so the export shows the load defaults: empty TAUSEND, DECIMAL ",",
    // Timeout 60 and NoCaseSensitiv 1.
    ASSERT_TRUE(Store().SetString(kServers.Child("Beta"), "URL", "http://b.example/"));
    const RegPath hist = kSources.Child("Hist");
    ASSERT_TRUE(Store().SetString(hist, "URL", "http://h.example/[&day_begin]"));
    ASSERT_TRUE(Store().SetString(hist, "TAUSEND", "."));
    ASSERT_TRUE(Store().SetString(hist, "DECIMAL", ","));
    // Hist stores no NoCaseSensitiv, yet the script writes dword 1, the load default.
    ASSERT_TRUE(Store().SetDword(hist, "Format", 2));
    ASSERT_TRUE(Store().SetString(hist, "RegExp", "[&day].[&month].[&year];[&quotation_close]"));
    ASSERT_TRUE(Store().SetString(hist, "SymbolSearchUrl", "http://s.example/"));

    const std::string path = m_dir.File("Server.reg");
    // An existing file at the path is replaced as a whole, not appended to.
    WriteFileText(path, "an older export");
    const ServerSettingsExportResult r = ExportServerSettings(path);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_TRUE(r.message.empty());
    // No template was left out of this export.
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(ReadFileText(path), Lines({
                                      "REGEDIT4",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server\])",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\ImportServer\])",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server Version])",
                                      R"("Version name"="Standard 3b")",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server\Alpha])",
                                      R"("URL"="http://q.example/?s=[&symbol]&p=a\\b")",
                                      R"("TAUSEND"="")",  // missing in the key: read as empty
                                      R"("DECIMAL"=",")",
                                      R"("Text_before_Value"="Kurs: \"a\\b\"")",
                                      R"("Timeout"=dword:0000003c)",
                                      R"("Format"=dword:00000001)",
                                      R"("Nr_HTML_before_Value"=dword:ffffffff)",
                                      R"("Numbers_before_Value"=dword:00000002)",
                                      R"("NoCaseSensitiv"=dword:00000000)",
                                      R"("Filtering"=dword:00000001)",
                                      R"("RegExp"="<td>([0-9.,]+)</td>")",
                                      "\"SymbolInfo\"=\"B\xF6rse\"",  // Windows-1252
                                      R"("SymbolSearchUrl"="")",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\Server\Beta])",
                                      R"("URL"="http://b.example/")",
                                      R"("TAUSEND"="")",
                                      R"("DECIMAL"=",")",
                                      R"("Text_before_Value"="")",
                                      R"("Timeout"=dword:0000003c)",
                                      R"("Format"=dword:00000000)",
                                      R"("Nr_HTML_before_Value"=dword:00000000)",
                                      R"("Numbers_before_Value"=dword:00000000)",
                                      R"("NoCaseSensitiv"=dword:00000001)",
                                      R"("Filtering"=dword:00000000)",
                                      R"("RegExp"="")",
                                      R"("SymbolInfo"="")",
                                      R"("SymbolSearchUrl"="")",
                                      "",
                                      R"([HKEY_CURRENT_USER\Software\Tickwise\Tickwise\ImportServer\Hist])",
                                      R"("URL"="http://h.example/[&day_begin]")",
                                      R"("TAUSEND"=".")",
                                      R"("DECIMAL"=",")",
                                      R"("Format"=dword:00000002)",
                                      R"("NoCaseSensitiv"=dword:00000001)",
                                      R"("RegExp"="[&day].[&month].[&year];[&quotation_close]")",
                                      R"("SymbolInfo"="")",
                                      R"("SymbolSearchUrl"="http://s.example/")",
                                      "",
                                  }));
}

// Values that could end a line or a quoted text early go back into a fresh store unchanged through the
// merge tool, and the script adds no key and no value beyond the templates themselves.
TEST_F(ServerSettingsExportTest, HostileValuesMergeBackUnchangedAndAddNoKey) {
    // Carries a CRLF, a key header and a value line inside one text; after the merge only the
    // expected keys and value counts exist, which shows the text stayed inside its quoted value.
    const std::string injection = "x\r\n[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Injected]\r\n\"Evil\"=\"1\"";
    // The same templates with texts of each kind of character set: plain, Windows-1252, bytes of the code page
    // that also read as UTF-8, and characters that the code page lacks.
    const std::vector<std::string> extras = {"", "\xC3\xA9", "\xC3\x83\xC2\xA9", "\xD0\x9F\xD1\x80\xD0\xB8"};
    // Each extra runs in its own scratch folder and store, so keys from one run cannot leak into
    // the next.
    for (const std::string& extra : extras) {
        SCOPED_TRACE(extra);
        ScratchFolder dir;
        UseStore(dir.File("source.reg"));

        ServerSettings quoted;
        quoted.name = "Quote \"Srv\" " + extra;
        quoted.URL = "http://x.example/a\\b?q=\"" + extra + "\"&z=\\";
        quoted.TAUSEND = "\\";
        quoted.DECIMAL = "\"";
        quoted.Text_before_Value = "say \"hi\" \\\"" + extra;
        // Stored as 0xFFFFFFFF through AddServer's cast; the comparison after reload needs it back
        // as -1.
        quoted.Timeout = -1;
        quoted.RegExp = injection;
        quoted.SymbolInfo = "one\ntwo\rthree" + extra;
        quoted.SymbolSearchUrl = "tab\there\\";
        AddServer(quoted);
        ServerSettings plain;
        plain.name = "Plain";
        plain.URL = "http://p.example/[&symbol]";
        AddServer(plain);
        ServerSettings bracketed = plain;
        bracketed.name = "Bad] \"x\"=\"y\" [";
        AddServer(bracketed);
        ImportServerSettings source;
        source.name = "Imp\"ort";
        // Begins by closing a quote and a bracket, then a line in the key-deleting form of the
        // script; merged unescaped, it would remove the whole tree.
        source.URL = "\"]\r\n[-HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise]";
        source.RegExp = "[&day]\\.[&month]\n" + extra;
        source.SymbolInfo = injection;
        AddSource(source);
        // The version name also gains the "b" suffix after the merge, as checked further down.
        ASSERT_TRUE(Store().SetString(kVersion, "Version name", "Set \"A\"\n" + extra));

        const std::string path = dir.File("Server.reg");
        const ServerSettingsExportResult r = ExportServerSettings(path);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_TRUE(r.skipped.empty());

        const std::string target = dir.File("target.reg");
        // The environment variable points the tool at target.reg, so the merge writes a separate
        // store and never the exported source.
        const tw::test::ToolResult merged =
            tw::test::RunTool(kTool, {"merge", path}, {"TICKWISE_REGISTRY=" + target}, dir.Path());
        ASSERT_EQ(merged.exitCode, 0) << merged.output;

        // Switching the global store lets LoadServerSettings below read what the merge produced.
        RegistryStore& store = UseStore(target);
        // Exactly these keys, with no extra key at the root or under Server and ImportServer.
        EXPECT_EQ(store.EnumSubKeys(RegPath::Root()),
                  (std::vector<std::string>{"Server", "ImportServer", "Server Version"}));
        EXPECT_EQ(store.EnumSubKeys(kServers), (std::vector<std::string>{quoted.name, plain.name, bracketed.name}));
        EXPECT_EQ(store.EnumSubKeys(kSources), std::vector<std::string>{source.name});
        // None of the merged keys gained a subkey.
        for (const RegPath& key : {kServers.Child(quoted.name), kServers.Child(plain.name), kSources.Child(source.name),
                                   kVersion})
            EXPECT_TRUE(store.EnumSubKeys(key).empty());
        // 13 and 8 are exactly the values AddServer and AddSource wrote, so no value was added.
        EXPECT_EQ(store.EnumValues(kServers.Child(quoted.name)).size(), 13u);
        EXPECT_EQ(store.EnumValues(kSources.Child(source.name)).size(), 8u);
        ASSERT_EQ(store.EnumValues(kVersion).size(), 1u);
        EXPECT_EQ(store.GetStringOr(kVersion, "Version name", ""), "Set \"A\"\n" + extra + "b");

        // Equality covers every field; plain carries the struct defaults that AddServer wrote out
        // in full.
        for (const ServerSettings& expected : {quoted, plain}) {
            ServerSettings back;
            LoadServerSettings(expected.name, back);
            EXPECT_EQ(back, expected) << expected.name;
        }
        ImportServerSettings back;
        LoadImportServerSettings(source.name, back);
        EXPECT_EQ(back, source);
    }
}

// Every case must fail with the given errno and message while the folder listing and the earlier
// Server.reg stay as they were.
TEST_F(ServerSettingsExportTest, FailedWriteReportsTheErrorAndKeepsTheOldFile) {
    ASSERT_TRUE(Store().SetString(kServers.Child("Alpha"), "URL", "http://a.example/"));
    // A regular file used as a folder in a path gives ENOTDIR.
    WriteFileText(m_dir.File("a-file"), "");
    WriteFileText(m_dir.File("Server.reg"), "the previous export");
    // A folder used as the target path gives EISDIR.
    ASSERT_EQ(mkdir(m_dir.File("a-folder").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::optional<tw::FileStep> fault;
        int code;
        const char* message;
    };
    // The message has the form "File could not be saved (errno): text". The last two cases force a
    // failure at the write or the rename step on an otherwise valid path.
    const Case cases[] = {
        {m_dir.File("missing/Server.reg"), std::nullopt, ENOENT, "File could not be saved (2): No such file or directory"},
        {m_dir.File("a-file/Server.reg"), std::nullopt, ENOTDIR, "File could not be saved (20): Not a directory"},
        {m_dir.File("a-folder"), std::nullopt, EISDIR, "File could not be saved (21): Is a directory"},
        {m_dir.File("Server.reg"), tw::FileStep::write, ENOSPC, "File could not be saved (28): No space left on device"},
        {m_dir.File("Server.reg"), tw::FileStep::rename, EACCES, "File could not be saved (13): Permission denied"},
    };
    // Taken once; after each failed case the folder must list the same entries, so no temporary or
    // partial file is left.
    const std::vector<std::string> before = ScratchFolder::Entries(m_dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.fault) tw::InjectFileFaultForTesting(*c.fault, 1, c.code);
        const ServerSettingsExportResult r = ExportServerSettings(c.path);
        // Faults are cleared right after the call so none can reach the next case.
        tw::ClearFileFaultsForTesting();
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(ScratchFolder::Entries(m_dir.Path()), before);
        // Even a failure at the rename of the same path keeps the previous content.
        EXPECT_EQ(ReadFileText(m_dir.File("Server.reg")), "the previous export");
    }
}

// Code-page bytes are produced only when every character maps and the result cannot be mistaken
// for UTF-8; otherwise the UTF-8 input is returned unchanged.
TEST(ServerSettingsScriptEncodingTest, CodePageOnlyWhenItIsExactAndUnambiguous) {
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain \"ascii\"", "plain \"ascii\""},
        {"B\xC3\xB6rse \xE2\x82\xAC", "B\xF6rse \x80"},  // Börse €
        {"\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},  // "Ã©": its code-page bytes would read as UTF-8 "é"
        {"\xC3\xB6 \xD0\x9F", "\xC3\xB6 \xD0\x9F"},  // ö and a Cyrillic letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(EncodeServerSettingsScript(c.utf8), c.bytes);
    }
}

}  // namespace
