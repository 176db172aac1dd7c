// The template editor on the offscreen platform: the lower part collapsed and expanded with the radios'
// enabling, a bad number field keeping the dialog open, Save As to a template and to the item through its
// dialog, and Test of a regular expression against the loopback server, which shows the value extracted.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>

#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "retrieval/ui/DlgServerProp.h"
#include "support/TestHttpServer.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;

// The document holds one item, Gold/GLD, whose id the forms and Save As use.
class DlgServerPropTest : public ::testing::Test {
protected:
    DlgServerPropTest() {
        tw::test::TestApp();
        // Keeps proxy settings in the environment from reaching the requests to the loopback
        // server.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        tw::SetTempBaseForTesting(temp.Path());
        // The document is set up as new before the item is appended.
        doc.OnNewDocument();
        auto gold = std::make_unique<CSekuro>();
        gold->m_strName = "Gold";
        gold->m_strSymbol = "GLD";
        item = doc.AppendItem(std::move(gold));
    }
    // Requires the private temp folder to be empty after the server and download threads stop.
    ~DlgServerPropTest() override {
        server.Stop();
        doc.StopDownloadThreads();
        EXPECT_EQ(tw::test::ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
    }

    // filtering 0 is the standard search and 1 the regular expression, which opens the editor
    // expanded. The default server name is the resource string that Save As to the item restores;
    // the title then shows the item's name.
    std::unique_ptr<ServerPropForm> Form(int filtering, const std::string& serverName = tw::LoadString(40035)) {
        auto form = std::make_unique<ServerPropForm>(doc, item, dialogs);
        form->m_strName = "Gold";
        form->m_strSymbol = "GLD";
        form->m_strServerName = serverName;
        ServerSettings s;
        // [&symbol] becomes GLD, so the Test request goes to /q/GLD.
        s.URL = server.Url("/q/[&symbol]");
        s.Format = 1;
        s.Filtering = filtering;
        s.Text_before_Value = "Spot";
        s.RegExp = "[&symbol];[&quotation_close];";
        form->SetDefinition(s);
        return form;
    }
    // isVisible is false for any widget under a hidden parent, so Shown reflects collapsing;
    // isEnabled likewise follows a disabled parent.
    static bool Enabled(QDialog& d, const char* name) { return Child<QWidget>(d, name)->isEnabled(); }
    static bool Shown(QDialog& d, const char* name) { return Child<QWidget>(d, name)->isVisible(); }

    tw::test::ScratchRegistry registry;
    tw::test::ScratchFolder temp;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
};

TEST_F(DlgServerPropTest, TheLowerPartCollapsesAndTheRadiosEnableTheirFields) {
    auto form = Form(0);
    CDlgServerProp d(*form);
    d.show();
    d.activateWindow();
    // Waits for activation, since focus is only reported once the window is active.
    ASSERT_TRUE(PumpUntil([&] { return d.isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(d, "urlEdit")) << "its first input";
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Server properties - [Gold]"));
    QPushButton* toggle = Child<QPushButton>(d, "advancedToggle");
    EXPECT_EQ(toggle->text(), QStringLiteral("Advanced >>"));
    EXPECT_TRUE(toggle->isEnabled());
    // Collapsed, the regular-expression group and the standard-search radio are hidden, while a
    // label stands in for the radio.
    EXPECT_FALSE(Shown(d, "regExpGroup"));
    EXPECT_FALSE(Shown(d, "standardSearchRadio"));
    EXPECT_TRUE(Shown(d, "standardSearchLabel"));
    EXPECT_TRUE(Enabled(d, "textBeforeEdit"));
    EXPECT_TRUE(Enabled(d, "tagsEdit"));
    EXPECT_FALSE(Enabled(d, "regExpEdit"));
    // Kept to prove that expanding makes the dialog taller.
    const int collapsed = d.height();
    tw::test::MaybeGrab(d, "server-prop-collapsed");

    toggle->click();
    // The wait's result is ignored; the height check below is what counts.
    PumpUntil([&] { return d.height() > collapsed; }, std::chrono::seconds(2));
    EXPECT_EQ(toggle->text(), QStringLiteral("Advanced <<"));
    EXPECT_TRUE(Shown(d, "regExpGroup"));
    EXPECT_TRUE(Shown(d, "advancedSearchRadio"));
    EXPECT_GT(d.height(), collapsed);
    // Text format turns the tags field off; semi-HTML turns it back on.
    Child<QRadioButton>(d, "formatText")->click();
    EXPECT_FALSE(Enabled(d, "tagsEdit"));
    Child<QRadioButton>(d, "formatSemiHtml")->click();
    EXPECT_TRUE(Enabled(d, "tagsEdit")) << "semi-HTML with the standard search, also when expanded";

    // The advanced search disables collapsing and every standard-search field; going back to the
    // standard search restores them.
    Child<QRadioButton>(d, "advancedSearchRadio")->click();
    EXPECT_FALSE(toggle->isEnabled()) << "no collapsing while the advanced search is chosen";
    EXPECT_TRUE(Enabled(d, "regExpEdit"));
    for (const char* off : {"textBeforeEdit", "tagsEdit", "numbersEdit"}) EXPECT_FALSE(Enabled(d, off)) << off;
    tw::test::MaybeGrab(d, "server-prop-expanded");
    d.setPalette(tw::test::DarkPalette());
    tw::test::MaybeGrab(d, "server-prop-expanded-dark");
    Child<QRadioButton>(d, "standardSearchRadio")->click();
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(Enabled(d, "tagsEdit"));

    // A form with filtering 1 and a named template opens expanded, and collapsing is disabled from
    // the start.
    auto regExpForm = Form(1, "Metals");
    CDlgServerProp advanced(*regExpForm);
    advanced.show();
    EXPECT_EQ(advanced.windowTitle(), QStringLiteral("Server properties - [Metals]"));
    EXPECT_EQ(Child<QPushButton>(advanced, "advancedToggle")->text(), QStringLiteral("Advanced <<"));
    EXPECT_FALSE(Enabled(advanced, "advancedToggle"));
    EXPECT_TRUE(Shown(advanced, "regExpEdit"));

    // Each line edit, button and combo box must carry an object name and an accessible name.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString() << " "
                                                        << w->metaObject()->className();
        }
    }
}

TEST_F(DlgServerPropTest, ABadNumberKeepsTheDialogOpenOnItsField) {
    auto form = Form(0);
    CDlgServerProp d(*form);
    d.show();
    QLineEdit* timeout = Child<QLineEdit>(d, "timeoutEdit");
    // A blank timeout is not an integer, so OK must refuse it even though the URL was changed as
    // well.
    timeout->clear();
    Child<QLineEdit>(d, "urlEdit")->setText(QStringLiteral("http://127.0.0.1/changed"));
    Child<QPushButton>(d, "okButton")->click();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Please enter an integer."});
    EXPECT_TRUE(d.isVisible());
    // Focus returns to the faulty field.
    EXPECT_EQ(d.focusWidget(), timeout);

    timeout->setText(QStringLiteral("600"));
    // Separator entry 4 yields "'" for thousands and "." for decimals, as the checks below expect.
    Child<QComboBox>(d, "separatorList")->setCurrentIndex(4);
    Child<QPushButton>(d, "okButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(form->Timeout, 600);
    EXPECT_EQ(form->URL, "http://127.0.0.1/changed");
    EXPECT_EQ(form->TAUSEND, "'");
    EXPECT_EQ(form->DECIMAL, ".");
}

TEST_F(DlgServerPropTest, DownloadUrlOpensTheLocalFileAnUpdateReads) {
    tw::test::ScratchFolder pages;
    tw::test::WriteFileText(pages.File("GLD.html"), "<b>Spot</b> 1.923,40");
    auto form = Form(0);
    CDlgServerProp d(*form);
    d.show();
    // The path holds the [&symbol] placeholder; Download URL opens the expanded GLD.html by its
    // canonical path, with no message.
    Child<QLineEdit>(d, "urlEdit")->setText(QString::fromStdString("file://" + pages.File("[&symbol].html")));
    Child<QPushButton>(d, "downloadUrlButton")->click();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    EXPECT_EQ(dialogs.openedPages,
              std::vector<std::string>{"file://" + std::filesystem::canonical(pages.File("GLD.html")).string()});
}

TEST_F(DlgServerPropTest, SaveAsGoesToTheItemFirstAndToATemplateOnceChosen) {
    auto form = Form(0, "Metals");
    CDlgServerProp d(*form);
    d.show();
    Child<QLineEdit>(d, "timeoutEdit")->setText(QStringLiteral("45"));
    {
        // The first Save As defaults to the item with "Metals" preselected. Saving there stores
        // timeout 45 on the item with an empty name, and the form falls back to the item-specific
        // server name and title.
        tw::test::ModalScript toItem({{"saveServerPropDialog", [&](QDialog& s) {
                                           EXPECT_TRUE(Child<QRadioButton>(s, "itemSpecificRadio")->isChecked());
                                           EXPECT_EQ(Child<QComboBox>(s, "templateNameCombo")->currentText(),
                                                     QStringLiteral("Metals"));
                                           tw::test::MaybeGrab(s, "save-server-prop");
                                           Child<QPushButton>(s, "okButton")->click();
                                       }}});
        Child<QPushButton>(d, "saveAsButton")->click();
        EXPECT_EQ(doc.GetItem(item)->m_serverSettings.Timeout, 45);
        EXPECT_EQ(doc.GetItem(item)->m_serverSettings.name, "");
        EXPECT_EQ(form->m_strServerName, tw::LoadString(40035));
    }
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Server properties - [Gold]"));

    {
        // Now that the form names no template, the name box starts empty. "a\b" is refused with a
        // message and the dialog stays open; "Precious" is then saved.
        tw::test::ModalScript toTemplate({{"saveServerPropDialog", [&](QDialog& s) {
                                               EXPECT_EQ(Child<QComboBox>(s, "templateNameCombo")->currentText(), QString());
                                               Child<QRadioButton>(s, "templateRadio")->click();
                                               Child<QComboBox>(s, "templateNameCombo")->setEditText(QStringLiteral("a\\b"));
                                               Child<QPushButton>(s, "okButton")->click();
                                               EXPECT_TRUE(s.isVisible()) << "a name the store refuses";
                                               Child<QComboBox>(s, "templateNameCombo")->setEditText(QStringLiteral("Precious"));
                                               Child<QPushButton>(s, "okButton")->click();
                                           }}});
        Child<QPushButton>(d, "saveAsButton")->click();
    }
    // Exactly one message: the refusal of "a\b".
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("cannot be a template name"), std::string::npos);
    ServerSettings stored;
    LoadServerSettings("Precious", stored);
    EXPECT_EQ(stored.Timeout, 45);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Server properties - [Precious]"));
    // Rejecting the editor afterwards does not undo the name chosen by Save As.
    d.reject();
    EXPECT_EQ(form->m_strServerName, "Precious") << "Save As stands whatever ends the editor";
}

TEST_F(DlgServerPropTest, TestOfARegularExpressionShowsTheValueExtractedFromThePage) {
    server.SetResponse("/q/GLD", tw::test::TestResponse::Ok("GLD;1.923,40;2024-06-14\n"));
    // Filtering 1 tests the regular expression set in Form.
    auto form = Form(1);
    CDlgServerProp d(*form);
    d.show();
    // The reply "1,923.40"-style text here is "1.923,40"; it comes out as 1923.4, so separator
    // entry 0 takes "." as thousands and "," as decimal mark.
    Child<QComboBox>(d, "separatorList")->setCurrentIndex(0);
    Child<QRadioButton>(d, "formatNone")->click();
    // Each script handles the modal dialog of that object name as it opens. The download dialog
    // waits for OK to enable, meaning the page is in, then confirms.
    tw::test::ModalScript script({
        {"downloadContinueDialog",
         [&](QDialog& p) {
             ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(p, "okButton")->isEnabled(); }));
             Child<QPushButton>(p, "okButton")->click();
         }},
        {"regExpSearchDialog",
         [&](QDialog& r) {
             // The search ends when OK is enabled again.
             Child<QPushButton>(r, "searchButton")->click();
             // The search runs on a worker thread of the dialog.
             ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(r, "okButton")->isEnabled(); }));
             EXPECT_EQ(Child<QLineEdit>(r, "closeValue")->text(), QStringLiteral("1923.4000"));
             // The rule edited here comes back into the editor's regular-expression field.
             Child<QLineEdit>(r, "ruleEdit")->setText(QStringLiteral("[&symbol];[&quotation_close];[&year]"));
             Child<QPushButton>(r, "okButton")->click();
         }},
    });
    Child<QPushButton>(d, "testButton")->click();
    // The download dialog may end by itself once the page is in.
    ASSERT_FALSE(script.seen.empty());
    EXPECT_EQ(script.seen.back(), "regExpSearchDialog");
    EXPECT_EQ(Child<QLineEdit>(d, "regExpEdit")->text(), QStringLiteral("[&symbol];[&quotation_close];[&year]"));
    // The page is fetched exactly once for the whole Test.
    EXPECT_EQ(server.RequestCount("/q/GLD"), 1u);
    // Testing a rule adds no quotations to the item.
    EXPECT_TRUE(doc.GetItem(item)->IsQuotationListEmpty());
}

}  // namespace
