// The regular-expression test dialog on the offscreen platform: a search selects what the rule matched in
// the page view (also where the page has CR LF line ends and Windows-1252 letters), OK hands back form and
// rule, and a page file that cannot be read is reported.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

#include "retrieval/ui/DlgRegExpSearch.h"
#include "support/RegExpClock.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;
using tw::test::ScratchFolder;

class DlgRegExpSearchTest : public ::testing::Test {
protected:
    DlgRegExpSearchTest() { tw::test::TestApp(); }

    std::unique_ptr<CDlgRegExpSearch> Dialog(bool withSemiHtml = true) {
        tw::test::WriteFileText(dir.File("page.html"),
                                "<html><body>\r\n<p>Kurs f\xFCr M\xE4rz:</p>\r\n<p>12,50 EUR</p>\r\n</body></html>");
        if (withSemiHtml) {
            tw::test::WriteFileText(dir.File("semi.txt"), "<><>\r\n<>Kurs f\xFCr M\xE4rz:<>\r\n<>12,50 EUR<>");
        }
        tw::test::WriteFileText(dir.File("text.txt"), "Kurs f\xFCr M\xE4rz: 12,50 EUR");
        auto dialog = std::make_unique<CDlgRegExpSearch>(nullptr, &dialogs);
        RegExpSearchForm& form = dialog->Form();
        form.m_strName = "BASF";
        form.m_strSymbol = "BAS";
        form.m_strServerName = "Loopback";
        form.m_nFormat = 1;
        form.m_strTAUSEND = ".";
        form.m_strDECIMAL = ",";
        form.m_strFiles = {dir.File("page.html"), dir.File("semi.txt"), dir.File("text.txt")};
        form.m_encoding = PageEncoding::Windows1252;
        form.m_strRegExp = "März:<>\\s*<>[&quotation_close] USD";
        return dialog;
    }
    std::string Text(QWidget& w, const char* name) { return Child<QLineEdit>(w, name)->text().toStdString(); }
    // The search runs on a worker thread; its results come as an event.
    static bool SearchEnded(QWidget& w) {
        return PumpUntil([&] { return Child<QPushButton>(w, "searchButton")->text() == QStringLiteral("Search"); });
    }
    static void Key(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }

    ScratchFolder dir;
    tw::test::FakeDialogs dialogs;
};

TEST_F(DlgRegExpSearchTest, SearchSelectsWhatTheRuleMatchedAndOkHandsBackFormAndRule) {
    auto dialog = Dialog();
    QTimer::singleShot(0, dialog.get(), [&] {
        QWidget& d = *dialog;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Regular Expression Test - [Loopback]"));
        EXPECT_EQ(Child<QComboBox>(d, "pageFormList")->currentText(), QStringLiteral("convert to semi-html"));
        QPlainTextEdit* page = Child<QPlainTextEdit>(d, "pageText");
        EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Kurs für März:")));
        // The whole rule does not fit ("USD"); its leading part that does is shown and its match selected.
        Key(Child<QLineEdit>(d, "ruleEdit"), Qt::Key_Return);
        ASSERT_TRUE(SearchEnded(d));
        EXPECT_EQ(Text(d, "closeValue"), "12.5000");
        EXPECT_EQ(Text(d, "matchText"), "März:<>\\s*<>[&quotation_close] ");
        EXPECT_EQ(page->textCursor().selectedText(), QStringLiteral("März:<>\u2029<>12,50 "));
        EXPECT_EQ(Text(d, "dayValue"), "--");
        tw::test::MaybeGrab(d, "regexp-search");
        // Editing the rule clears the results.
        Key(Child<QLineEdit>(d, "ruleEdit"), Qt::Key_X, QStringLiteral("x"));
        EXPECT_EQ(Text(d, "closeValue"), "--");
        EXPECT_EQ(Text(d, "matchText"), "--");
        Child<QComboBox>(d, "pageFormList")->setCurrentIndex(2);
        EXPECT_EQ(page->toPlainText(), QStringLiteral("Kurs für März: 12,50 EUR"));
        Child<QPushButton>(d, "okButton")->click();
    });
    ASSERT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(dialog->Form().m_nFormat, 2);
    EXPECT_EQ(dialog->Form().m_strRegExp, "März:<>\\s*<>[&quotation_close] USDx");
    EXPECT_TRUE(dialogs.messages.empty());
}

// A rule that would backtrack for minutes: the window goes on taking events while it searches, Stop ends the
// search, and so does closing the dialog.
TEST_F(DlgRegExpSearchTest, ALongSearchKeepsTheWindowResponsiveAndStops) {
    auto dialog = Dialog();
    tw::test::WriteFileText(dir.File("semi.txt"), tw::test::BacktrackingPage(300'000));
    dialog->Form().m_strRegExp = tw::test::kBacktrackingRule;
    // Each call seems to take 20 ms, so the stretches stay short, and the time is up only after 500 readings.
    const tw::test::RegExpClock clock(std::chrono::milliseconds(20));
    QTimer::singleShot(0, dialog.get(), [&] {
        QWidget& d = *dialog;
        QPushButton* search = Child<QPushButton>(d, "searchButton");
        search->click();
        EXPECT_EQ(search->text(), QStringLiteral("Stop"));
        EXPECT_FALSE(Child<QPushButton>(d, "okButton")->isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(d, "ruleEdit")->isReadOnly());
        EXPECT_FALSE(Child<QComboBox>(d, "pageFormList")->isEnabled());
        int turns = 0;
        QTimer::singleShot(0, &d, [&] { ++turns; });
        ASSERT_TRUE(PumpUntil([&] { return turns > 0; })) << "the window takes events while it searches";
        tw::test::MaybeGrab(d, "regexp-search-running");
        search->click();
        ASSERT_TRUE(SearchEnded(d));
        EXPECT_EQ(Text(d, "matchText"), "RegExp search cancelled!");
        EXPECT_TRUE(Child<QPushButton>(d, "okButton")->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(d, "ruleEdit")->isReadOnly());
        // Searching again and closing the dialog: the search ends with it.
        search->click();
        Child<QPushButton>(d, "cancelButton")->click();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

TEST_F(DlgRegExpSearchTest, AnUnreadablePageFileIsReportedAndNothingIsShown) {
    auto dialog = Dialog(false);
    QTimer::singleShot(0, dialog.get(), [&] {
        EXPECT_TRUE(Child<QPlainTextEdit>(*dialog, "pageText")->toPlainText().isEmpty());
        Child<QPushButton>(*dialog, "searchButton")->click();
        EXPECT_EQ(Text(*dialog, "closeValue"), "--");
        dialog->reject();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Could not open file for reading!"});
}

}  // namespace
