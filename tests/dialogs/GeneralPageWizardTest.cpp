// The General page's Wizard button over stand-ins for the wizard's windows: a rule found is kept in the
// item's own definition as the page hands it back, or, for a template, written into it when the user agrees.
#include <gtest/gtest.h>

#include "dialogs/GeneralPageForm.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/Strings.h"
#include "support/FakeDialogs.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedWizardPages.h"
#include "support/SheetPages.h"

namespace {

class GeneralPageWizardTest : public ::testing::Test {
protected:
    GeneralPageWizardTest() {
        // Whatever the tests store, such as the template SaveServerSettings writes, goes to
        // registry.reg in the scratch folder. The destructor clears this before the folder's
        // member is destroyed.
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        doc.OnNewDocument();
        // This is the rule the scripted wizard finds: the text "Gold:" before the value, one tag
        // and no numbers. Because the item is named Gold, the page hands it back as "[&name]:".
        pages.rule.textBefore = "Gold:";
        pages.rule.tags = 1;
        pages.rule.numbers = 0;
    }
    ~GeneralPageWizardTest() override { tw::SetRegistryForTesting(nullptr); }

    // Adds an item named Gold with its own URL and Filtering 1, then opens only the General page
    // on it. An empty templateName means the item keeps its own definition; a non-empty one names
    // a stored template.
    GeneralPageForm& Open(const std::string& templateName) {
        auto added = std::make_unique<CSekuro>();
        added->m_strName = "Gold";
        added->m_strSymbol = "GLD";
        added->m_serverSettings.name = templateName;
        added->m_serverSettings.URL = "http://127.0.0.1/own/[&symbol]";
        added->m_serverSettings.Filtering = 1;
        const ItemId id = doc.AppendItem(std::move(added));
        return tw::test::OpenOnePage<GeneralPageForm>(sheet, ItemSheetContext{&doc, id, ItemKind::kOrdinary, -1},
                                                      ReadItemSheetValues(*doc.GetItem(id)), &dialogs);
    }

    tw::test::ScratchFolder dir;
    tw::test::ScratchFolder pageDir;
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    tw::test::ScriptedWizardPages pages{pageDir};
    std::unique_ptr<ItemSheetForm> sheet;
};

TEST_F(GeneralPageWizardTest, TheItemsOwnDefinitionComesBackWithTheRule) {
    GeneralPageForm& form = Open("");
    ASSERT_TRUE(form.RunWizard(pages));
    EXPECT_EQ(pages.urlRequests[0].url, "http://127.0.0.1/own/[&symbol]");
    // The own definition has no name, so the wizard is given the text of string 40035 in its
    // place.
    EXPECT_EQ(pages.urlRequests[0].serverName, tw::LoadString(40035));
    EXPECT_TRUE(pages.saveAsAskedFor.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    const ItemSheetValues v = sheet->CollectValues();
    // Coming back from the wizard, the own definition keeps its empty name. Its Filtering goes
    // from 1 to 0, and it gains the rule with the item's name replaced by [&name].
    EXPECT_EQ(v.server.name, "");
    EXPECT_EQ(v.server.Filtering, 0);
    EXPECT_EQ(v.server.Text_before_Value, "[&name]:");
    EXPECT_EQ(v.server.Nr_HTML_before_Value, 1);
    EXPECT_TRUE(pages.FilesGone());
}

TEST_F(GeneralPageWizardTest, ATemplateTakesTheRuleOnlyWhenTheUserKeepsItThere) {
    ServerSettings metals;
    metals.URL = "http://127.0.0.1/metals/[&symbol]";
    metals.Timeout = 33;
    ASSERT_TRUE(SaveServerSettings("Metals", metals));
    GeneralPageForm& form = Open("Metals");
    std::optional<std::string> target;  // what the save-as dialog answers; nothing: Cancel
    pages.chooser = [&](const std::string&) { return target; };

    // With target empty, the save-as dialog answers Cancel: RunWizard reports false and the stored
    // template keeps its empty text.
    EXPECT_FALSE(form.RunWizard(pages));
    ServerSettings stored;
    LoadServerSettings("Metals", stored);
    EXPECT_EQ(stored.Text_before_Value, "");

    // Saving under the template's own name writes the rule into it and keeps the template's URL
    // and Timeout of 33.
    target = "Metals";
    ASSERT_TRUE(form.RunWizard(pages));
    LoadServerSettings("Metals", stored);
    EXPECT_EQ(stored.Text_before_Value, "[&name]:");
    EXPECT_EQ(stored.URL, "http://127.0.0.1/metals/[&symbol]");
    EXPECT_EQ(stored.Timeout, 33);
    const ItemSheetValues v = sheet->CollectValues();
    EXPECT_EQ(v.server.name, "Metals");
    EXPECT_EQ(v.server.Filtering, 1) << "the item's own definition is not touched";
    EXPECT_TRUE(pages.FilesGone());
}

}  // namespace
