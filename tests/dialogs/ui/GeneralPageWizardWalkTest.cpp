// The General page's Wizard button in the real sheet on the offscreen platform: the wizard walks from a
// loopback address to a rule, the editor that follows takes it on Enter, the page shows the item's own
// definition with it, and OK stores it in the item.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdlib>

#include "dialogs/GeneralPageForm.h"
#include "dialogs/ui/SKPropPage.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "support/TestHttpServer.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;

// Each test gets a fresh document, scratch registry and temp folder, a local HTTP server and fake
// dialogs; members are built in declaration order, so the application exists before the document
// and sheet, and they are destroyed in reverse.
class GeneralPageWizardWalkTest : public ::testing::Test {
protected:
    GeneralPageWizardWalkTest() {
        // Proxy variables are cleared so the download of the loopback address goes straight to the
        // test server rather than through a proxy named by the environment.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        // Temporary files are steered into the scratch folder so the destructor can check that
        // none are left behind.
        tw::SetTempBaseForTesting(temp.Path());
        doc.OnNewDocument();
    }
    ~GeneralPageWizardWalkTest() override {
        // The sheet is closed, the server stopped and the download threads stopped before the
        // private temp folder is listed, so no download still running can add a file while it is
        // checked.
        sheet.reset();
        server.Stop();
        doc.StopDownloadThreads();
        EXPECT_EQ(tw::test::ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
    }

    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    tw::test::ScratchFolder temp;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(GeneralPageWizardWalkTest, TheRuleFoundIsStoredInTheItemOnOk) {
    // The value sits one html tag after "Spot:" and is written with a dot for thousands and a
    // comma for decimals, which the stored rule is checked against after OK.
    server.SetResponse("/quote/GLD", tw::test::TestResponse::Ok("<p>Gold (GLD)</p><p>Spot:<b>1.923,40</b></p>\n"));
    auto gold = std::make_unique<CSekuro>();
    gold->m_strName = "Gold";
    gold->m_strSymbol = "GLD";
    // The response is set only for /quote/GLD, so the download answers only if the placeholder is
    // filled from the item's symbol.
    gold->m_serverSettings.URL = server.Url("/quote/[&symbol]");
    const ItemId id = doc.AppendItem(std::move(gold));

    form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, id, ItemKind::kOrdinary, -1},
                                           ReadItemSheetValues(*doc.GetItem(id)), PageId::kGeneral);
    sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
    std::vector<std::string> opened;
    // Opening the wizard's page records its local file path instead of handing it to the desktop;
    // the test later expects exactly one such open.
    Child<CSKPropPage>(*sheet, "generalPage")->SetWizardPageOpener([&](const QUrl& p) {
        opened.push_back(p.toLocalFile().toStdString());
        return true;
    });
    sheet->show();

    // Each entry runs on the modal dialog with that object name as it appears, and script.seen
    // collects the names in order.
    tw::test::ModalScript script({
        {"wizardUrlPage",
         [&](QDialog& d) {
             Child<QPushButton>(d, "downloadButton")->click();
             // The download finishes asynchronously and Next only shows once it has, so events are
             // pumped until then.
             ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(d, "nextButton")->isVisible(); }));
             Child<QPushButton>(d, "nextButton")->click();
         }},
        {"wizardRulePage",
         [&](QDialog& d) {
             // The value typed as it appears on the page is what the rule search looks for, so the
             // first rule found reaches it after "Spot:".
             Child<QLineEdit>(d, "valueEdit")->setText(QStringLiteral("1.923,40"));
             Child<QPushButton>(d, "getConfigurationButton")->click();
             ASSERT_TRUE(PumpUntil([&] { return !Child<QProgressBar>(d, "searchProgress")->isVisible(); }));
             ASSERT_GT(Child<QListWidget>(d, "ruleList")->count(), 0);
             EXPECT_EQ(Child<QListWidget>(d, "ruleList")->item(0)->text(),
                       QStringLiteral("find text \"Spot:\" and skip 1 html tag(s)"));
             Child<QPushButton>(d, "nextButton")->click();
         }},
        // The editor follows with the rule found, the keyboard in its address: Enter takes the rule rather than
        // asking the desktop to open the page.
        {"serverPropDialog",
         [&](QDialog& d) {
             EXPECT_EQ(Child<QLineEdit>(d, "textBeforeEdit")->text(), QStringLiteral("Spot:"));
             // Focus arrives only after the editor is shown, so events are pumped until it lands
             // inside it.
             ASSERT_TRUE(PumpUntil([&] { return d.isAncestorOf(QApplication::focusWidget()); }));
             EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(d, "urlEdit"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // An editor still open is rejected so the wizard returns and the test fails rather
             // than waiting on it.
             if (d.isVisible()) {
                 ADD_FAILURE() << "Enter left the editor open";
                 d.reject();
             }
         }},
    });
    QPushButton* wizard = Child<QPushButton>(*sheet, "wizard");
    ASSERT_TRUE(wizard->isEnabled());
    wizard->click();
    EXPECT_EQ(script.seen, (std::vector<std::string>{"wizardUrlPage", "wizardRulePage", "serverPropDialog"}));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialogs.openedPages, std::vector<std::string>{}) << "the editor asked the desktop to open its page";
    EXPECT_EQ(Child<QComboBox>(*sheet, "template")->currentText(), QString::fromStdString(tw::LoadString(40035)));

    Child<QPushButton>(*sheet, "ok")->click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    // OK only accepts the dialog; the item changes once the form's collected values are applied to
    // the document.
    ApplyItemSheetValues(doc, id, form->CollectValues());
    const ServerSettings& stored = doc.GetItem(id)->m_serverSettings;
    EXPECT_EQ(stored.name, "");
    EXPECT_EQ(stored.Filtering, 0);
    EXPECT_EQ(stored.Format, 1);
    EXPECT_EQ(stored.Text_before_Value, "Spot:");
    EXPECT_EQ(stored.Nr_HTML_before_Value, 1);
    EXPECT_EQ(stored.Numbers_before_Value, 0);
    // The separators are the dot and comma of the figure 1.923,40 typed on the rule page.
    EXPECT_EQ(stored.TAUSEND, ".");
    EXPECT_EQ(stored.DECIMAL, ",");
}

}  // namespace
