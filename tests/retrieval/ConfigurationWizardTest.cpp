// The rounds of the configuration wizard with stand-ins for its windows: where a rule found is kept, and that
// the page files of every round are gone when it ends, whichever way it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/Notifier.h"
#include "platform/Registry.h"
#include "retrieval/ConfigurationWizard.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedWizardPages.h"

namespace {

using tw::test::ScratchFolder;

// Template name that stands for the item's own definition: a round run under it writes the found
// rule into values.own and asks for no save target (first test), and choosing it as the save
// target switches the item back to its own definition (second test).
const std::string kLocal = "-- Local definition / Non-template --";

// Keeps each text handed to Notify, ignoring the icon, so a test can check afterwards that the
// wizard showed no message.
struct RecordingNotifier : INotifier {
    void Notify(const std::string& text, Icon) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Each test gets its own registry file inside a scratch folder, so SaveServerSettings and
// LoadServerSettings in one test never see templates of another; the scripted pages and the item
// values are reset per test.
class ConfigurationWizardTest : public ::testing::Test {
protected:
    ConfigurationWizardTest() {
        // The registry must be in place before any test body saves or loads a template, hence in
        // the constructor.
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(registryDir.File("registry.reg")));
        // Answers of the scripted rule page; the typed text contains values.name and values.symbol
        // as whole words, so the saved rule holds "[&name] ([&symbol]):" instead of them, with 2
        // tags and 1 number before the value.
        pages.rule.textBefore = "BASF SE (BAS):";
        pages.rule.tags = 2;
        pages.rule.numbers = 1;
        values.name = "BASF SE";
        values.symbol = "BAS";
        values.templateName = kLocal;
        // Starting own settings: the URL page is opened with this URL, a successful round flips
        // Filtering to 0 and NoCaseSensitiv to 1, and Timeout 77 is a value the wizard does not
        // find and must leave alone.
        values.own.URL = "http://127.0.0.1/q?s=[&symbol]";
        values.own.Filtering = 1;
        values.own.NoCaseSensitiv = 0;
        values.own.Timeout = 77;
    }
    // Clears the registry hook so nothing after this fixture reaches its registry file.
    ~ConfigurationWizardTest() override { tw::SetRegistryForTesting(nullptr); }

    void ExpectFilesGone() { EXPECT_TRUE(pages.FilesGone()); }

    ScratchFolder registryDir;
    ScratchFolder pageDir;
    // Built from pageDir, which must be declared above it because members are constructed in
    // declaration order.
    tw::test::ScriptedWizardPages pages{pageDir};
    RecordingNotifier notifier;
    WizardPageValues values;
};

// The typed address replaces the own URL shown on the URL page. Because templateName is kLocal,
// the found rule is written into values.own and no save-as dialog opens.
TEST_F(ConfigurationWizardTest, TheItemsOwnDefinitionTakesTheRuleWithoutASaveAsDialog) {
    pages.typedUrl = "http://127.0.0.1/list.CSV?s=[&symbol]";
    EXPECT_TRUE(RunConfigurationWizard(values, pages, notifier));
    ASSERT_EQ(pages.urlRequests.size(), 1u);
    EXPECT_EQ(pages.urlRequests[0].url, "http://127.0.0.1/q?s=[&symbol]");
    EXPECT_EQ(pages.ruleRequests[0].format, 0) << "a text file's address starts as downloaded";
    EXPECT_TRUE(pages.saveAsAskedFor.empty());
    const ServerSettings& own = values.own;
    EXPECT_EQ(own.Filtering, 0);
    EXPECT_EQ(own.NoCaseSensitiv, 1);
    EXPECT_EQ(own.URL, "http://127.0.0.1/list.CSV?s=[&symbol]");
    EXPECT_EQ(own.Format, 1);
    EXPECT_EQ(own.Text_before_Value, "[&name] ([&symbol]):");
    EXPECT_EQ(own.Nr_HTML_before_Value, 2);
    EXPECT_EQ(own.Numbers_before_Value, 1);
    EXPECT_EQ(own.Timeout, 77) << "what the wizard does not find stays";
    EXPECT_EQ(values.templateName, kLocal);
    ExpectFilesGone();
}

// Three rounds on one stored template: cancelled, saved as a new template, then saved into the
// item's own definition.
TEST_F(ConfigurationWizardTest, ATemplateIsSavedWhereTheUserChooses) {
    ServerSettings stored;
    stored.URL = "http://127.0.0.1/t/[&symbol]";
    stored.Timeout = 42;
    stored.SymbolSearchUrl = "http://127.0.0.1/lookup";
    ASSERT_TRUE(SaveServerSettings("Loopback", stored));
    values.templateName = "Loopback";

    pages.saveTarget = std::nullopt;  // Cancel in the save-as dialog: nothing changes
    // A cancelled save-as makes the run return false and leaves templateName as it was; the URL
    // page still started from the template's URL.
    EXPECT_FALSE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(values.templateName, "Loopback");
    EXPECT_EQ(pages.urlRequests[0].url, "http://127.0.0.1/t/[&symbol]");

    pages.saveTarget = "Loopback copy";
    EXPECT_TRUE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(values.templateName, "Loopback copy");
    // One entry per save-as dialog, each holding the name it was opened with; the cancelled round
    // left the name at "Loopback", so both dialogs show it.
    EXPECT_EQ(pages.saveAsAskedFor, (std::vector<std::string>{"Loopback", "Loopback"}));
    ServerSettings saved;
    LoadServerSettings("Loopback copy", saved);
    EXPECT_EQ(saved.Text_before_Value, "[&name] ([&symbol]):");
    EXPECT_EQ(saved.Timeout, 42) << "the template's other values come along";
    EXPECT_EQ(values.own.Filtering, 1) << "the item's own definition is untouched";

    // Choosing kLocal as save target writes the rule into values.own and switches the item back to
    // its own definition.
    pages.saveTarget = kLocal;
    EXPECT_TRUE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(values.templateName, kLocal);
    EXPECT_EQ(values.own.Text_before_Value, "[&name] ([&symbol]):");
    EXPECT_TRUE(notifier.messages.empty());
    ExpectFilesGone();
}

// Each Back on the rule page returns to the URL page and downloads again, so three rule-page
// results mean three URL requests and nine recorded page files, three per download.
TEST_F(ConfigurationWizardTest, EveryRoundDeletesItsFilesHoweverItEnds) {
    // Back twice, then Cancel on the rule page.
    pages.ends = {WizardRuleResult::kBack, WizardRuleResult::kBack, WizardRuleResult::kCancel};
    EXPECT_FALSE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(pages.urlRequests.size(), 3u);
    EXPECT_EQ(pages.files.size(), 9u);
    ExpectFilesGone();
    // A cancelled run leaves the item's own settings untouched.
    EXPECT_EQ(values.own.Filtering, 1);
    // Cancel on the URL page after a download.
    pages.urlOk = {false};
    EXPECT_FALSE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(pages.ruleRequests.size(), 3u);
    ExpectFilesGone();
}

TEST(ConfigurationWizard, NameAndSymbolAreReplacedOnlyWhereTheyStandWhole) {
    struct Case {
        const char* text;
        const char* name;
        const char* symbol;
        const char* expected;
    };
    // The name is replaced before the symbol, and only where its letter edges border no letter.
    // Example: "name: x" with name "x" and symbol "name" becomes "name: [&name]", then "name"
    // before ":" becomes "[&symbol]"; the "name" inside the inserted placeholder is not matched
    // again.
    const Case cases[] = {
        {"Last:", "a", "L", "Last:"},                          // inside words: nothing
        {"BASF SE Last:", "BASF SE", "BASF", "[&name] Last:"},  // the name first
        {"BAS/BASF:", "BASF", "BAS", "[&symbol]/[&name]:"},
        {"name: x", "x", "name", "[&symbol]: [&name]"},         // the placeholder put in is not searched
        {"Kurs BAS", "", "BAS", "Kurs [&symbol]"},              // an empty name is skipped
        {"Kurs BAS", "BASF", "", "Kurs BAS"},
        {"Preis (EUR):", "(EUR)", "EUR", "Preis [&name]:"},     // edges that are no letters need no boundary
        {"März Mär", "Mär", "", "März [&name]"},
    };
    // The input text is streamed with each failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(ReplaceItemTexts(c.text, c.name, c.symbol), c.expected) << c.text;
}

// Addresses with a text-file extension, in any letter case, start in form 0, others in form 1; an
// extension at position 0 does not count.
TEST(ConfigurationWizard, TextFileAddressesStartAsDownloaded) {
    EXPECT_EQ(WizardStartForm("http://h/quotes.txt"), 0);
    EXPECT_EQ(WizardStartForm("http://h/q?f=.ASC"), 0);
    EXPECT_EQ(WizardStartForm(".csv"), 1) << "not at the very first character";
    EXPECT_EQ(WizardStartForm("http://h/quote.html"), 1);
}

}  // namespace
