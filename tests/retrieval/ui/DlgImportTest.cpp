// The historical-import windows on the offscreen platform: the source page's controls follow the source,
// the import page loads from the loopback server and ends by itself after "Finish", shows a failed load
// and goes back, the template name dialog refuses a name the store refuses, and the found-quotations
// dialog hands back the time frame the user leaves.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>
#include <string>

#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ui/DlgImport.h"
#include "retrieval/ui/DlgImportQuotationsInterval.h"
#include "retrieval/ui/DlgImportSource.h"
#include "support/RegExpClock.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"
#include "support/ui/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::PumpUntil;

// Looks a child up by object name and records a non-fatal failure naming it when absent, yet still
// returns the pointer, which is then null. The default type is QPushButton, so button lookups need
// no template argument.
template <class T = QPushButton>
T* Find(QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Every control a user can reach has a name for the tests and one for screen readers.
void ExpectNamedControls(QWidget& dialog) {
    // findChildren searches recursively, so controls inside group boxes and nested layouts are
    // checked as well.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Only widgets a user can operate count here; labels and plain containers are never
        // checked.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w);
        // Skips the inner widgets a combo box or date edit builds for itself, such as its line
        // edit, because the dialog does not name those.
        if (!control || qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QDateEdit*>(w->parentWidget()))
            continue;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

// Each test gets a fresh temp folder, registry, loopback server and document. The import form is
// built only when a test first asks for it.
class DlgImportTest : public ::testing::Test {
protected:
    // The application must exist before any widget is made. Proxy variables are cleared so
    // requests to the loopback server go direct. Temp files are redirected into the scratch
    // folder. The global abort flag is reset so an abort from an earlier test does not stop this
    // one's downloads.
    DlgImportTest() {
        tw::test::TestApp();
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
        // Should a test go wrong, no dialog stays open for ever.
        QTimer::singleShot(30000, &m_guard, [] {
            while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
        });
    }
    // Tears down in this order: form, server, download threads. It then requires the private temp
    // folder to be empty, so a test that leaves result files behind fails here; that is why the
    // tests call DeleteFiles.
    ~DlgImportTest() override {
        form.reset();
        server.Stop();
        doc.StopDownloadThreads();
        EXPECT_EQ(tw::test::ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
    }

    // The form is built on the first call with BASF/BAS, template "Loopback" and the range
    // 2021-01-01 to 2021-03-15. Later calls return the same object, so a test may set the URL or
    // flags before the dialog takes the form by reference.
    ImportForm& Form() {
        if (!form) {
            form = std::make_unique<ImportForm>(doc);
            form->m_strCaption = "Import historical quotations for \"BASF\"";
            form->m_strSymbol = "BAS";
            form->m_strTemplateLabel = "Loopback";
            form->m_begin = DateTime(2021, 1, 1);
            form->m_end = DateTime(2021, 3, 15);
        }
        return *form;
    }
    // The status box is read as plain text, so the line break in a message comes back as "\n".
    std::string Status(QDialog& d) { return Find<QPlainTextEdit>(d, "statusText")->toPlainText().toStdString(); }

    // Context object for the 30-second guard timer. Because it dies with the fixture, the guard is
    // dropped when a test ends in time.
    QObject m_guard;
    tw::test::ScratchFolder m_temp;
    tw::test::ScratchRegistry registry;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
    // Kept in a unique_ptr so it can be created late and released first in the destructor, before
    // the server and threads stop.
    std::unique_ptr<ImportForm> form;
};

TEST_F(DlgImportTest, TheSourcePageEnablesWhatTheSourceNeeds) {
    ImportServerSettings note;
    // Stores a template so the source page's list has an entry to show selected.
    ASSERT_TRUE(SaveImportServerSettings("Loopback", note));
    ImportSourceForm source;
    source.m_strTitle = "Import historical quotations for \"BASF\"";
    source.m_strSymbol = "BAS";
    source.m_strTemplateName = "loop";
    // The begin is at midnight and the end at 14:30, so the test can show that the date edit
    // replaces only the date.
    source.m_begin = DateTime(2021, 2, 8, 0, 0, 0);
    source.m_end = DateTime(2021, 3, 10, 14, 30, 0);
    CDlgImportSource dialog(source, nullptr);
    // A zero timer runs once exec() has started its event loop, so the checks see the shown modal
    // dialog; the lambda then ends it with Finish.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.windowTitle().toStdString(), source.m_strTitle);
        EXPECT_EQ(Find<QComboBox>(dialog, "templateList")->currentText().toStdString(), "Loopback");
        EXPECT_FALSE(Find(dialog, "backButton")->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(dialog, "filePathEdit")->isEnabled());
        tw::test::MaybeGrab(dialog, "import-source");
        ExpectNamedControls(dialog);
        // Choosing a local file turns the file path on and the template list and symbol off.
        Find<QRadioButton>(dialog, "localSource")->click();
        EXPECT_TRUE(Find<QLineEdit>(dialog, "filePathEdit")->isEnabled());
        EXPECT_TRUE(Find(dialog, "filePathButton")->isEnabled());
        EXPECT_FALSE(Find<QComboBox>(dialog, "templateList")->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(dialog, "symbolEdit")->isEnabled());
        Find<QLineEdit>(dialog, "filePathEdit")->setText(QStringLiteral("/data/basf.csv"));
        // With the end date changed from the 10th to 2021-03-12, the end comes back as 2021-03-12
        // 14:30: the time of day survives the date-only edit.
        Find<QDateEdit>(dialog, "endDate")->setDate(QDate(2021, 3, 12));
        Find(dialog, "finishButton")->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(source.m_bFinish);
    EXPECT_EQ(source.m_nSource, ImportSourceForm::kLocalFile);
    EXPECT_EQ(source.m_strFilePath, "/data/basf.csv");
    EXPECT_EQ(source.m_end.Format("%Y-%m-%d %H:%M"), "2021-03-12 14:30") << "the time of day stays";
    EXPECT_EQ(source.m_begin.Format("%Y-%m-%d %H:%M"), "2021-02-08 00:00");
}

// With Finish set, the dialog loads and accepts without any input, so exec() returns with no timer
// driving it.
TEST_F(DlgImportTest, FinishLoadsTheListAndEndsByItself) {
    // The URL template below, with begin 2021-01-01, expands [&year_begin] to 2021, giving exactly
    // the path the server answers.
    server.SetResponse("/list?from=2021", tw::test::TestResponse::Ok("1-3-2021,1,2,0.5,1.5,100\n"));
    Form().m_strURL = server.Url("/list?from=[&year_begin]");
    Form().m_bFinish = true;
    CDlgImport dialog(Form(), doc.GetDownloadThreads(), nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The downloaded body is kept byte for byte in the result file.
    EXPECT_EQ(tw::test::ReadFileText(Form().ResultFile()), "1-3-2021,1,2,0.5,1.5,100\n");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Import historical quotations for \"BASF\"");
    Form().DeleteFiles();
}

TEST_F(DlgImportTest, AFailedLoadStaysOnTheFirstStepAndBackLeavesThePage) {
    // The server answers only /list while the form points at /missing, so the first Start fails
    // with file-not-found.
    server.SetResponse("/list", tw::test::TestResponse::Ok("1-3-2021,1,2,0.5,1.5,100\n"));
    Form().m_strURL = server.Url("/missing");
    CDlgImport dialog(Form(), doc.GetDownloadThreads(), nullptr);
    QTimer::singleShot(0, &dialog, [&] {
        // On the first step only Start is shown, Next/OK is hidden, and viewing in the browser
        // stays off until something has loaded.
        QPushButton* start = Find(dialog, "startButton");
        EXPECT_TRUE(start->isVisible());
        EXPECT_FALSE(Find(dialog, "nextOkButton")->isVisible());
        EXPECT_FALSE(Find(dialog, "viewBrowserButton")->isEnabled());
        start->click();
        // Runs the event loop until the download ends. On timeout, ASSERT leaves the lambda and
        // the guard timer closes the dialog.
        ASSERT_TRUE(PumpUntil([&] { return !Form().Downloading(); }));
        EXPECT_EQ(Status(dialog), "Error: File not found: " + server.Url("/missing"));
        EXPECT_TRUE(start->isVisible() && start->isEnabled());
        tw::test::MaybeGrab(dialog, "import-page-error");

        // A typed address: the page loads and shows its second step.
        auto* url = Find<QLineEdit>(dialog, "urlEdit");
        url->setText(QString::fromStdString(server.Url("/list")));
        // setText does not emit textEdited, which only user edits raise, so it is emitted by hand
        // to make the dialog treat the address as typed; this clears the status.
        emit url->textEdited(url->text());
        EXPECT_EQ(Status(dialog), "");
        start->click();
        ASSERT_TRUE(PumpUntil([&] { return Find(dialog, "nextOkButton")->isVisible(); }));
        EXPECT_FALSE(start->isVisible());
        EXPECT_TRUE(Find(dialog, "viewTextButton")->isEnabled());
        EXPECT_EQ(Status(dialog), "The file has been successfully loaded.\nPress \"Next\" to import quotations.");
        tw::test::MaybeGrab(dialog, "import-page-loaded");
        ExpectNamedControls(dialog);

        // The first Back returns to the first step; the second leaves the page, rejecting the
        // dialog with the Back flag set.
        Find(dialog, "backButton")->click();  // to the first step
        EXPECT_TRUE(start->isVisible());
        Find(dialog, "backButton")->click();  // to the source page
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(Form().Back());
    Form().DeleteFiles();
}

TEST_F(DlgImportTest, EnterGoesOnInBothSteps) {
    // The gate holds the reading of the list once it starts, so the test can press Enter
    // mid-reading and then release it with Open.
    tw::test::RegExpClockGate gate(tw::test::kBound);  // holds the reading of the list
    server.SetResponse("/list", tw::test::TestResponse::Ok("1-3-2021,1,2,0.5,1.5,100\n"));
    Form().m_strURL = server.Url("/missing");
    CDlgImport dialog(Form(), doc.GetDownloadThreads(), nullptr);
    std::vector<std::string> otherDialogs;
    // The zero timer is queued before the key is sent. If the key opens another modal dialog,
    // whose exec blocks sendEvent, the timer fires inside that dialog's loop, records its name and
    // rejects it. The test expects this list to stay empty.
    const auto enter = [&] {
        // Another dialog opened by the key is noted and closed.
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()); other && other != &dialog) {
                otherDialogs.push_back(other->objectName().toStdString());
                other->reject();
            }
        });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the focus widget, as a real key press would.
        QApplication::sendEvent(dialog.focusWidget(), &press);
    };
    // An empty name stands for no focus widget at all.
    const auto focus = [&] { return dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : ""; };
    QTimer::singleShot(0, &dialog, [&] {
        // Focus is only assigned after the dialog shows, so the test waits for it.
        ASSERT_TRUE(PumpUntil([&] { return dialog.focusWidget() != nullptr; }));
        EXPECT_EQ(focus(), "urlEdit") << "the page opens in the address, past Delete and Save As";
        enter();
        ASSERT_TRUE(PumpUntil([&] { return !Form().Downloading(); }));
        EXPECT_EQ(Status(dialog), "Error: File not found: " + server.Url("/missing"));
        EXPECT_EQ(focus(), "urlEdit") << "the address keeps the focus";

        // Enter on Start starts the download at once, so Downloading is already true right after
        // the key.
        Find(dialog, "startButton")->setFocus();
        enter();
        EXPECT_TRUE(Form().Downloading());
        ASSERT_TRUE(PumpUntil([&] { return !Form().Downloading(); }));
        EXPECT_EQ(focus(), "startButton") << "back on the first step after a failed download";

        auto* url = Find<QLineEdit>(dialog, "urlEdit");
        url->setText(QString::fromStdString(server.Url("/list")));
        emit url->textEdited(url->text());
        enter();
        ASSERT_TRUE(PumpUntil([&] { return Find(dialog, "nextOkButton")->isVisible(); }));
        EXPECT_EQ(focus(), "nextOkButton");
        // Enter on Next starts reading the list, which the gate then holds.
        enter();
        // While the list is read the focus rests on the status, where Enter, pressed again, neither cancels nor
        // goes on.
        ASSERT_TRUE(PumpUntil([&] { return gate.WaitUntilHeld(0ms); }));
        EXPECT_EQ(focus(), "statusText");
        enter();
        EXPECT_TRUE(dialog.isVisible() && Form().Reading());
        // Released, the reading finishes and the dialog accepts by itself.
        gate.Open();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(Form().ListRead());
    EXPECT_EQ(otherDialogs, std::vector<std::string>{});
    Form().DeleteFiles();
}

// Cancel while the list is read ends the page and stops the reading: a format that backtracks hard on each
// of a thousand lines (some 20 s in all) ends within moments, and nothing that it read is kept.
TEST_F(DlgImportTest, CancelWhileTheListIsReadStopsTheReading) {
    std::string lines;
    // Each line is 24 'a's and no 'c', so ((a|aa)+c) tries every split of the run into a and aa
    // before falling back to the single 'a' alternative.
    for (int i = 0; i < 1000; ++i) lines += std::string(24, 'a') + "1.5\n";
    const std::string list = registry.Folder().File("costly.csv");
    tw::test::WriteFileText(list, lines);
    Form().m_strURL = "file://" + list;
    Form().m_strDataFormat = "((a|aa)+c|a)[&quotation_close]";
    // Finish makes download and reading start without clicks, leaving Cancel as the only input.
    Form().m_bFinish = true;
    CDlgImport dialog(Form(), doc.GetDownloadThreads(), nullptr);
    QTimer ticker;
    // Every 5 ms the ticker presses Cancel once the reading has begun and while the dialog is
    // still shown, so Cancel lands mid-reading.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (Form().Reading() && dialog.isVisible()) Find(dialog, "cancelButton")->click();
    });
    ticker.start(5);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The reading thread must actually stop within the bound, not merely the dialog close.
    EXPECT_TRUE(doc.GetDownloadThreads().WaitIdle(tw::test::kStoppedSearchBound)) << "the reading went on";
    EXPECT_FALSE(Form().ListRead());
    EXPECT_FALSE(Form().Back()) << "Cancel, not Back: the item is skipped";
    Form().DeleteFiles();
}

TEST_F(DlgImportTest, TheTemplateNameDialogRefusesANameTheStoreRefuses) {
    ImportServerSaveAsForm names;
    names.SetNames({"Alpha", "Zeta"});
    // A name with a backslash, which the store is expected to refuse.
    names.m_strName = "Back\\slash";
    CDlgImportServerSaveAs dialog(names, nullptr);
    bool refused = false;
    // The inner timer is queued before OK is pressed, so it fires inside the refusal box's own
    // loop. It checks the text, closes the box, enters "Mine" and presses OK again, which accepts
    // the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        tw::test::MaybeGrab(dialog, "import-save-as");
        ExpectNamedControls(dialog);
        QTimer::singleShot(0, &dialog, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // True only when a box is open and its text carries the refusal phrase.
            refused = box != nullptr && box->text().contains(QStringLiteral("cannot be the name of a template"));
            if (box) box->accept();
            EXPECT_TRUE(dialog.isVisible());
            Find<QComboBox>(dialog, "nameList")->setEditText(QStringLiteral("Mine"));
            Find(dialog, "okButton")->click();
        });
        Find(dialog, "okButton")->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(refused);
    EXPECT_EQ(names.m_strName, "Mine");
}

TEST_F(DlgImportTest, TheFoundQuotationsDialogHandsBackTheTimeFrame) {
    // The owner is the dialog's parent and the timer's context. Show runs modally, so the zero
    // timer fires inside its loop.
    QWidget owner;
    QtImportRangeDialog range(&owner);
    IImportRangeDialog::Request request{"BASF", "250 quotations found:", "03.03.2014  5.0000\n...\n02.03.2015  10.0000"};
    // Run once with OK, which hands the dates back, and once with Cancel, where Show returns
    // false.
    for (const bool ok : {true, false}) {
        // The dates are reset each round, so the Cancel round starts from the same values.
        DateTime begin(2014, 6, 1, 0, 0, 0), end(2015, 3, 2, 23, 59, 59);
        std::string count;
        QTimer::singleShot(0, &owner, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            count = Find<QLabel>(*dialog, "countText")->text().toStdString();
            if (ok) tw::test::MaybeGrab(*dialog, "import-found-quotations");
            ExpectNamedControls(*dialog);
            // Only the end date changes, to 2015-01-31. The expected end keeps 23:59:59 and the
            // begin stays untouched.
            Find<QDateEdit>(*dialog, "endDate")->setDate(QDate(2015, 1, 31));
            Find(*dialog, ok ? "okButton" : "cancelButton")->click();
        });
        EXPECT_EQ(range.Show(request, begin, end), ok);
        EXPECT_EQ(count, "250 quotations found:");
        // After Cancel the dates are not checked.
        if (!ok) continue;
        EXPECT_EQ(begin.Format("%Y-%m-%d %H:%M:%S"), "2014-06-01 00:00:00");
        EXPECT_EQ(end.Format("%Y-%m-%d %H:%M:%S"), "2015-01-31 23:59:59") << "the last day stays whole";
    }
}

}  // namespace
