// The regular-expression test dialog on the offscreen platform: a search selects what the rule matched in
// the page view (also where the page has CR LF line ends and Windows-1252 letters), OK hands back form and
// rule, Stop and closing end a long search without the window waiting for it, and a page file that cannot be
// read is reported.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include "kit/ui/WrappingField.h"
#include "platform/Spawn.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/ui/DlgRegExpSearch.h"
#include "support/RegExpClock.h"
#include "support/Waits.h"
#include "support/ui/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;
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
        auto dialog = std::make_unique<CDlgRegExpSearch>(threads, nullptr, &dialogs);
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
    std::string Text(QWidget& w, const char* name) {
        if (auto* field = w.findChild<WrappingField*>(QString::fromUtf8(name))) return field->Text().toStdString();
        return Child<QLineEdit>(w, name)->text().toStdString();
    }
    // The search runs on a worker thread; its results come as an event.
    static bool SearchEnded(QWidget& w, std::chrono::milliseconds bound = tw::test::kBound) {
        return PumpUntil([&] { return Child<QPushButton>(w, "searchButton")->text() == QStringLiteral("Search"); },
                         bound);
    }
    static void Key(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }

    tw::ThreadRegistry threads;  // the document's in the program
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

// A rule that would backtrack for minutes, its costly part late in the page, and one whose class of many Unicode
// properties a possessive repeat reads over the whole page: the window goes on taking events while it searches,
// and Stop ends the search within a second.
TEST_F(DlgRegExpSearchTest, ALongSearchKeepsTheWindowResponsiveAndStops) {
    std::string greek;
    for (int i = 0; i < 100; ++i) greek += "\\p{Greek}";
    const struct {
        std::string rule;
        std::string page;
    } cases[] = {{tw::test::kBacktrackingRule, tw::test::LateBacktrackingPage(300'000, 80'000)},
                 {"(*NO_JIT)[^" + greek + "]++z", std::string(200'000, 'a') + " z"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.substr(0, 30));
        auto dialog = Dialog();
        tw::test::WriteFileText(dir.File("semi.txt"), c.page);
        dialog->Form().m_strRegExp = c.rule;
        // The clock stands still: only Stop ends the search.
        const tw::test::RegExpClock clock(0ms);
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
            EXPECT_TRUE(SearchEnded(d, tw::test::kStoppedSearchBound)) << "Stop ends the search";
            EXPECT_EQ(Text(d, "matchText"), "RegExp search cancelled!");
            EXPECT_TRUE(Child<QPushButton>(d, "okButton")->isEnabled());
            EXPECT_FALSE(Child<QLineEdit>(d, "ruleEdit")->isReadOnly());
            Child<QPushButton>(d, "cancelButton")->click();
        });
        EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    }
}

// Closing the dialog while its search runs neither waits for the search nor keeps its outcome: the search ends
// on its own thread, which the program joins when it ends.
TEST_F(DlgRegExpSearchTest, ClosingTheDialogNeverWaitsForItsSearch) {
    auto dialog = Dialog();
    tw::test::RegExpClockGate gate(5s);
    QTimer::singleShot(0, dialog.get(), [&] {
        Child<QPushButton>(*dialog, "searchButton")->click();
        EXPECT_TRUE(gate.WaitUntilHeld(tw::test::kBound));
        Child<QPushButton>(*dialog, "cancelButton")->click();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    dialog.reset();
    EXPECT_EQ(threads.Running(), 1u) << "the search is still held: closing did not wait for it";
    gate.Open();
    EXPECT_TRUE(threads.WaitIdle(tw::test::kBound));
}

// A search that could not be made says why in the Match field, whole, at the dialog's width: wrapped within the
// field (inside a long path too), and whole to a screen reader.
TEST_F(DlgRegExpSearchTest, WhyASearchCouldNotBeMadeShowsWhole) {
    const std::filesystem::path folder = dir / "opt/tickwise-2026.12/lib/x86_64-linux-gnu/libexec/tickwise";
    std::filesystem::create_directories(folder);
    tw::test::WriteFileText((folder / "tw-match").string(), "#!/bin/sh\n");  // not executable
    struct HelperFolder {
        explicit HelperFolder(const std::filesystem::path& at) { tw::SetHelperProgramFolder(at); }
        ~HelperFolder() { tw::SetHelperProgramFolder(TW_BINARY_DIR "/src"); }
    } helpers(folder);
    const QString why = QStringLiteral("RegExp search failed: the search helper program '%1' could not be started "
                                       "(Permission denied)!")
                            .arg(QString::fromStdString((folder / "tw-match").string()));
    auto dialog = Dialog();
    QTimer::singleShot(0, dialog.get(), [&] {
        QWidget& d = *dialog;
        struct CloseAtEnd {
            QDialog& dialog;
            ~CloseAtEnd() { dialog.reject(); }
        } close{*dialog};
        const int width = d.width();
        Child<QPushButton>(d, "searchButton")->click();
        ASSERT_TRUE(SearchEnded(d));
        QApplication::processEvents();
        auto* match = Child<WrappingField>(d, "matchText");
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->Text().toStdString(), why.toStdString());
        EXPECT_EQ(d.width(), width) << "the dialog is not widened";
        // Every line of it within the field.
        const QSizeF text = match->document()->documentLayout()->documentSize();
        EXPECT_GT(text.height(), 2 * match->fontMetrics().lineSpacing()) << "wrapped";
        EXPECT_LE(text.height(), match->viewport()->height());
        EXPECT_LE(match->document()->idealWidth(), match->viewport()->width());
        // Nothing below it covers it, once the dialog has laid out its rows anew.
        QLineEdit* below = Child<QLineEdit>(d, "closeValue");
        EXPECT_TRUE(PumpUntil([&] { return match->geometry().bottom() < below->geometry().top(); }));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(match);
        ASSERT_NE(spoken, nullptr);
        ASSERT_NE(spoken->textInterface(), nullptr);
        EXPECT_EQ(spoken->textInterface()->text(0, spoken->textInterface()->characterCount()).toStdString(),
                  why.toStdString());
        EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "Match");
        tw::test::MaybeGrab(d, "regexp-search-failed");
        // Read by keyboard, it leaves Enter to the dialog: the search again.
        int searches = 0;
        QObject::connect(Child<QPushButton>(d, "searchButton"), &QPushButton::clicked, &d, [&] { ++searches; });
        match->setFocus();
        Key(match, Qt::Key_Return);
        EXPECT_EQ(searches, 1);
        EXPECT_TRUE(SearchEnded(d));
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
