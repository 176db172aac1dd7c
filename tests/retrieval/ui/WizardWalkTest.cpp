// The configuration wizard on the offscreen platform, as a user walks it: from a loopback address through the
// rule search to a rule kept in the item, which the next update then uses; the URL page's drop rules; and no
// page file left behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>

#include "kit/ui/ModalDialogs.h"
#include "model/DocumentHooks.h"
#include "model/GeneralOptions.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "retrieval/ConfigurationWizard.h"
#include "retrieval/ui/DlgWizard.h"
#include "retrieval/ui/DlgWizardUrl.h"
#include "retrieval/ui/WizardPages.h"
#include "support/DocumentFakes.h"
#include "support/TestHttpServer.h"
#include "support/ui/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using tw::test::Child;
using tw::test::ModalScript;
using tw::test::PumpUntil;
using tw::test::ScratchFolder;

using tw::test::SinkFrame;

// Each test gets a scratch folder as the temp base, a loopback HTTP server, and a document whose
// hooks point at the fixture's own frame and options. Teardown then requires the private temp
// folder to be empty, which is how the tests check that no page file is left behind.
class WizardWalkTest : public ::testing::Test {
protected:
    // Proxy variables are cleared so that no proxy named in the environment can stand between the
    // download code and the loopback server. Pointing the temp base at the scratch folder keeps
    // every page file the wizard writes inside a folder the destructor can list.
    WizardWalkTest() {
        tw::test::TestApp();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        tw::SetTempBaseForTesting(temp.Path());
    }
    // The server and the download threads stop before the folder is listed, so no job still
    // running can write or hold a page file while the check runs.
    ~WizardWalkTest() override {
        server.Stop();
        doc.StopDownloadThreads();
        // An empty listing means every page file the wizard saved and handed to the browser
        // callback was deleted again by the time the test ended.
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
    }

    ScratchFolder temp;
    tw::test::TestHttpServer server;
    SinkFrame frame;
    GeneralOptions options;
    // The hooks are built by a lambda that runs at once. Members initialise in declaration order,
    // so frame, options and hooks must stay above doc, which takes the hooks when it is
    // constructed.
    DocumentHooks hooks = [this] {
        DocumentHooks h;
        h.frame = &frame;
        h.options = &options;
        return h;
    }();
    CSekuroDoc doc{hooks};
    tw::test::FakeDialogs dialogs;
};

TEST_F(WizardWalkTest, FromALoopbackAddressToARuleTheItemsNextUpdateUses) {
    // In the quote row, "Letzter Kurs" is followed by three tags before the value: </td>, <td> and
    // <b>. This is where the expected rule "skip 3 html tag(s)" and the format and separator
    // choices for numbers with a decimal comma come from.
    std::string page = "<html><body><h1>Quotes</h1><table>\n";
    page += "<tr><td>Name</td><td>BASF SE</td></tr>\n<tr><td>Letzter Kurs</td><td><b>45,67</b> EUR</td></tr>\n";
    page += "<tr><td>Vortag</td><td>45,12</td></tr>\n</table></body></html>\n";
    // The server answers only /quote/BAS. The address typed later contains "[&symbol]", so the
    // download can only succeed once that placeholder has been replaced by the item's symbol.
    server.SetResponse("/quote/BAS", tw::test::TestResponse::Ok(page));

    auto item = std::make_unique<CSekuro>();
    item->m_strName = "BASF SE";
    item->m_strSymbol = "BAS";
    item->m_bDownload = 1;
    // The old address points to a path the server does not serve. The check on values.own.URL
    // later shows that the wizard replaced it.
    item->m_serverSettings.URL = server.Url("/old");
    const ItemId id = doc.AppendItem(std::move(item));

    WizardPageValues values;
    values.name = "BASF SE";
    values.symbol = "BAS";
    values.templateName = tw::LoadString(40035);
    // values.own starts as a copy of the item's settings. The wizard writes its result only into
    // this copy, and the item changes only when SetItemServerSettings is called further down.
    values.own = doc.GetItem(id)->m_serverSettings;

    std::vector<std::string> opened;
    std::string chosenStretch;
    // Each handler is keyed by a dialog's object name and acts on that dialog when it shows.
    // script.seen later lists the names in the order in which they ran.
    ModalScript script({
        {"wizardUrlPage",
         [&](QDialog& d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Server Configuration Wizard - [BASF SE]"));
             Child<QLineEdit>(d, "addressEdit")->setText(QString::fromStdString(server.Url("/quote/[&symbol]")));
             // The download runs in the background. PumpUntil spins the event loop until Next
             // appears, and the download button is expected to be hidden by then.
             Child<QPushButton>(d, "downloadButton")->click();
             ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(d, "nextButton")->isVisible(); }));
             EXPECT_FALSE(Child<QPushButton>(d, "downloadButton")->isVisible());
             tw::test::MaybeGrab(d, "wizard-url");
             Child<QPushButton>(d, "nextButton")->click();
         }},
        {"wizardRulePage",
         [&](QDialog& d) {
             EXPECT_EQ(Child<QComboBox>(d, "pageFormList")->currentIndex(), 1);
             EXPECT_EQ(Child<QComboBox>(d, "separatorList")->currentText(), QStringLiteral("9.999,99"));
             // Next stays disabled until a rule has been found and chosen.
             EXPECT_FALSE(Child<QPushButton>(d, "nextButton")->isEnabled());
             Child<QLineEdit>(d, "valueEdit")->setText(QStringLiteral("45,67"));
             QListWidget* rules = Child<QListWidget>(d, "ruleList");
             // The user chooses the second rule as soon as it shows; the rules after it leave that choice.
             int rowWhenSecondCame = -1;
             // The connection watches rows as the search inserts them. When row 1 arrives, it
             // records which row was current at that moment and then selects row 1, acting as the
             // user would. Rows inserted later must leave that choice alone, which is checked
             // after the search.
             const QMetaObject::Connection choose =
                 QObject::connect(rules->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int row) {
                     if (row != 1) return;
                     rowWhenSecondCame = rules->currentRow();
                     rules->setCurrentRow(1);
                 });
             Child<QPushButton>(d, "getConfigurationButton")->click();
             // The search counts as finished when its progress bar hides. The connection is
             // dropped before the test changes the selection itself.
             ASSERT_TRUE(PumpUntil([&] { return !Child<QProgressBar>(d, "searchProgress")->isVisible(); }));
             QObject::disconnect(choose);
             // More than two rules means at least one arrived after the user's choice, so the
             // check on the current row is meaningful.
             ASSERT_GT(rules->count(), 2);
             EXPECT_EQ(rowWhenSecondCame, 0) << "the first rule found is chosen at once";
             EXPECT_EQ(rules->currentRow(), 1);
             rules->setCurrentRow(0);
             EXPECT_EQ(rules->item(0)->text(), QStringLiteral("find text \"Letzter Kurs\" and skip 3 html tag(s)"));
             // Choosing a rule selects the stretch of page text it covers, with each skipped tag
             // shown as "<>". For row 0 that is the label, three tags and the value.
             chosenStretch = Child<QPlainTextEdit>(d, "pageText")->textCursor().selectedText().toStdString();
             EXPECT_TRUE(Child<QPushButton>(d, "nextButton")->isEnabled());
             tw::test::MaybeGrab(d, "wizard-rules");
             Child<QPushButton>(d, "nextButton")->click();
         }},
    });
    // The callback records the local file it is asked to open instead of starting a browser.
    // Returning true reports that a browser did start.
    QtWizardPages pages(doc, nullptr, &dialogs, [&](const QUrl& url) {
        opened.push_back(url.toLocalFile().toStdString());
        return true;
    });
    page_view::DialogNotifier notifier(&dialogs, nullptr);
    // The call returns true only when the walk reaches its end through Next. No message box may
    // have been shown on the way, as the next checks require.
    ASSERT_TRUE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(script.seen, (std::vector<std::string>{"wizardUrlPage", "wizardRulePage"}));
    EXPECT_TRUE(dialogs.messages.empty());
    // Exactly one page file was handed to the browser callback, and it is HTML. The fixture's
    // destructor then requires that file to be gone.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0]).extension(), ".html");
    EXPECT_EQ(chosenStretch, "Letzter Kurs<><><>45,67");

    EXPECT_EQ(values.own.URL, server.Url("/quote/[&symbol]"));
    EXPECT_EQ(values.own.Text_before_Value, "Letzter Kurs");
    // Format 1 matches the page-format entry at index 1 that the rule page showed preselected.
    EXPECT_EQ(values.own.Format, 1);
    EXPECT_EQ(values.own.Nr_HTML_before_Value, 3);
    doc.SetItemServerSettings(id, values.own);

    // The next update reads the quotation by the rule kept.
    ASSERT_TRUE(doc.UpdateItems({doc.GetItem(id)}));
    for (;;) {
        auto record = frame.sink->WaitPop(30s);
        ASSERT_NE(record, nullptr);
        if (!IsFinalDownloadState(record->m_nState)) continue;
        ASSERT_EQ(record->m_nState, DOWNLOAD_FINISHED);
        doc.SKKursThreadUpdate(record->m_nJobId, std::move(record->m_pKurs));
        break;
    }
    CKurs last;
    ASSERT_TRUE(doc.GetItem(id)->GetLastQuotation(last));
    // The text "45,67" read with a decimal comma gives 45.67.
    EXPECT_DOUBLE_EQ(last.m_dClose, 45.67);
}

TEST_F(WizardWalkTest, AMainWindowThatClosesCancelsTheWizardAndKeepsNothing) {
    server.SetResponse("/quote", tw::test::TestResponse::Ok("<p>Kurs:<b>12,50</b></p>"));
    WizardPageValues values;
    values.name = "BASF";
    values.templateName = tw::LoadString(40035);
    values.own.URL = server.Url("/quote");
    const ServerSettings before = values.own;
    ModalScript script({
        {"wizardUrlPage",
         [&](QDialog& d) {
             Child<QPushButton>(d, "downloadButton")->click();
             ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(d, "nextButton")->isVisible(); }));
             Child<QPushButton>(d, "nextButton")->click();
         }},
        {"wizardRulePage",
         [&](QDialog& d) {
             Child<QLineEdit>(d, "valueEdit")->setText(QStringLiteral("12,50"));
             Child<QPushButton>(d, "getConfigurationButton")->click();
             // This closes the rule page while the search started by the click just before is
             // still running.
             tw::CancelModalDialogs();  // what a close request of the main window does first
         }},
    });
    QtWizardPages pages(doc, nullptr, &dialogs, [](const QUrl&) { return true; });
    page_view::DialogNotifier notifier(&dialogs, nullptr);
    // A cancelled walk returns false, and values.own must still equal the copy taken before it
    // started.
    EXPECT_FALSE(RunConfigurationWizard(values, pages, notifier));
    EXPECT_EQ(values.own, before);
    // The download threads must become idle, which shows that closing the page also ended its
    // search.
    EXPECT_TRUE(doc.GetDownloadThreads().WaitIdle(30s)) << "the search stopped with its page";
}

TEST_F(WizardWalkTest, TheUrlPageSaysWhetherTheBrowserShowsThePage) {
    server.SetResponse("/quote", tw::test::TestResponse::Ok("<p>Kurs: 45,67</p>"));
    // The launcher response is a desktop-entry file rather than a web page, and the callback must
    // never be asked to open it.
    server.SetResponse("/launcher", tw::test::TestResponse::Ok("[Desktop Entry]\nType=Application\nExec=touch ran\n"));
    {
        // A page the desktop would take for a launcher never reaches it.
        std::vector<std::string> opened;
        CDlgWizardUrl page(doc, nullptr, [&](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
        page.Form().m_strURL = server.Url("/launcher");
        page.show();
        Child<QPushButton>(page, "downloadButton")->click();
        ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(page, "nextButton")->isVisible(); }));
        EXPECT_EQ(opened, std::vector<std::string>{});
        const QString status = Child<QPlainTextEdit>(page, "statusText")->toPlainText();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Only web pages (http:// or https://) and local files that are no "
                                                     "programs (file://) can be opened:\nfile:///")))
            << status.toStdString();
        // Rejecting closes the page, after which the fixture expects its saved file to have been
        // removed.
        page.reject();
    }
    // The same download is run twice, once with a browser that starts and once with one that
    // fails. Each run checks the status text that matches the callback's answer.
    for (const bool browserStarts : {true, false}) {
        std::vector<std::string> opened;
        CDlgWizardUrl page(doc, nullptr, [&](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return browserStarts;
        });
        page.Form().m_strURL = server.Url("/quote");
        page.show();
        Child<QPushButton>(page, "downloadButton")->click();
        ASSERT_TRUE(PumpUntil([&] { return Child<QPushButton>(page, "nextButton")->isVisible(); }));
        ASSERT_EQ(opened.size(), 1u);
        const QString status = Child<QPlainTextEdit>(page, "statusText")->toPlainText();
        if (browserStarts) {
            EXPECT_EQ(status, QStringLiteral("The file has been successfully downloaded, the web page is displayed in "
                                             "the\nweb browser. If the page is ok, press next to go to the next step "
                                             "where\nyou can configure the quotation extraction rules."));
        } else {
            // When no browser starts, the message names the local file that was passed to the
            // callback, so the user can open it by hand.
            EXPECT_EQ(status, QString::fromStdString("The file has been successfully downloaded, but no web browser "
                                                     "could be started\nto display it (" + opened[0] +
                                                     ").\nIf the page is ok, press next to go to the next step "
                                                     "where\nyou can configure the quotation extraction rules."));
            tw::test::MaybeGrab(page, "wizard-url-no-browser");
        }
        page.reject();
    }
}

// With Ctrl held, a drag offers a copy. The page accepts the drag on entry but refuses to copy
// over itself, and it accepts the same text as a move. A drop as a move replaces both the address
// field and the form's URL, and enables the download button.
TEST_F(WizardWalkTest, TextDroppedOnTheUrlPageBecomesTheAddressUnlessCopied) {
    CDlgWizardUrl page(doc, nullptr, [](const QUrl&) { return true; });
    page.Form().m_strURL = "http://127.0.0.1/old";
    page.show();
    QMimeData data;
    data.setText(QStringLiteral("http://127.0.0.1/new"));
    const QPoint at(200, 100);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent copying(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&page, &copying);
    EXPECT_FALSE(copying.isAccepted()) << "a copy is refused over the page";
    QDragMoveEvent moving(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &moving);
    EXPECT_TRUE(moving.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(Child<QLineEdit>(page, "addressEdit")->text(), QStringLiteral("http://127.0.0.1/new"));
    EXPECT_EQ(page.Form().m_strURL, "http://127.0.0.1/new");
    EXPECT_TRUE(Child<QPushButton>(page, "downloadButton")->isEnabled());
    page.reject();
}

}  // namespace
