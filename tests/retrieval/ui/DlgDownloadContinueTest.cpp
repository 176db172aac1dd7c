// The download-continue dialog on the offscreen platform, fetching real pages from the loopback server:
// OK hands the page over, Cancel stops the download and withdraws its abort, and a page that arrives
// after the dialog has gone is removed.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/TempFiles.h"
#include "retrieval/ui/DlgDownloadContinue.h"
#include "support/FileSizeLimit.h"
#include "support/TestHttpServer.h"
#include "support/ui/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using tw::test::PumpUntil;
using tw::test::ScratchFolder;
using tw::test::TestResponse;

// Each test runs with temporary files in its own scratch folder and the global abort flag cleared.
class DlgDownloadContinueTest : public ::testing::Test {
protected:
    DlgDownloadContinueTest() {
        tw::test::TestApp();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
    }
    ~DlgDownloadContinueTest() override {
        server.Stop();
        doc.StopDownloadThreads();
        g_bAbortDownloads = false;
        // Every test must remove the page files it took, since any entry left here fails the test.
        EXPECT_EQ(TempEntries(), std::vector<std::string>());
        tw::SetTempBaseForTesting("");
    }

    std::unique_ptr<CDlgDownloadContinue> Dialog(const std::string& target) {
        auto dialog = std::make_unique<CDlgDownloadContinue>(doc, nullptr);
        // The target may hold "[&symbol]", which the request fills with "BAS": "/page/[&symbol]"
        // is answered by "/page/BAS".
        dialog->SetRequest("BASF", "BAS", "Loopback", server.Url(target));
        return dialog;
    }
    QPushButton* Button(QDialog& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromUtf8(name));
    }
    std::string Status(QDialog& dialog) {
        return dialog.findChild<QPlainTextEdit*>(QStringLiteral("statusText"))->toPlainText().toStdString();
    }
    std::vector<std::string> TempEntries() const { return ScratchFolder::Entries(tw::PrivateTempDir()); }

    ScratchFolder m_temp;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
};

TEST_F(DlgDownloadContinueTest, ThePageIsHandedOverAfterOk) {
    server.SetResponse("/page/BAS", TestResponse::Ok("<p>Price: <b>12,50</b></p>"));
    auto dialog = Dialog("/page/[&symbol]");
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(Status(*dialog), "The file has been successfully loaded.\nPress \"Ok\" to continue.");
    tw::test::MaybeGrab(*dialog, "download-continue");
    // Taken before the dialog is destroyed. The test then owns all three files and removes them,
    // as the destructor's empty-folder check requires.
    const DownloadContinueForm::PageFiles files = dialog->TakePageFiles();
    dialog.reset();
    EXPECT_EQ(tw::test::ReadFileText(files.page), "<p>Price: <b>12,50</b></p>");
    EXPECT_NE(tw::test::ReadFileText(files.textOnly).find("12,50"), std::string::npos);
    for (const std::string& f : {files.page, files.semiHtml, files.textOnly}) tw::RemoveTempFile(f);
}

TEST_F(DlgDownloadContinueTest, ThePageKeepsTheEncodingItArrivedIn) {
    server.SetResponse("/page", TestResponse::Ok("<p>M\xE4rz: <b>12,50</b></p>"));
    auto dialog = Dialog("/page");
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    // The form keeps the encoding found for this page, Windows1252, where the UTF-8 page in the
    // wizard test reports Utf8.
    EXPECT_EQ(dialog->Form().Encoding(), PageEncoding::Windows1252);
    const DownloadContinueForm::PageFiles files = dialog->TakePageFiles();
    for (const std::string& f : {files.page, files.semiHtml, files.textOnly}) tw::RemoveTempFile(f);
}

TEST_F(DlgDownloadContinueTest, CancelWhileLoadingStopsTheDownloadAndWithdrawsItsAbort) {
    // The server sends 100 bytes of the 20000-odd and then holds the rest at gate "held", so the
    // download is still running when Cancel is clicked.
    TestResponse held = TestResponse::Ok("Price: 1" + std::string(20000, ' '));
    held.gate = "held";
    held.gateAfterBytes = 100;
    server.SetResponse("/held", held);
    auto dialog = Dialog("/held");
    bool cancelWasDisabled = false;
    // Runs once exec's event loop has started. done(Accepted) on a timeout ends exec, so the test
    // fails on the result rather than hanging.
    QTimer::singleShot(0, dialog.get(), [&] {
        if (!server.WaitForGate("held", 30s)) {
            ADD_FAILURE() << "the page never started";
            dialog->done(QDialog::Accepted);
            return;
        }
        Button(*dialog, "cancelButton")->click();
        cancelWasDisabled = !Button(*dialog, "cancelButton")->isEnabled();
        EXPECT_TRUE(g_bAbortDownloads.load());
        EXPECT_TRUE(dialog->isVisible()) << "it waits for the download's last word";
    });
    // exec ends only when the download's last record arrives. After that the abort flag is cleared
    // again.
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(cancelWasDisabled);
    EXPECT_EQ(Status(*dialog), "Download aborted!");
    EXPECT_FALSE(g_bAbortDownloads.load()) << "the next Update all starts unaborted";
}

// Waited for from the test's own level: a loop run inside a queued call would not see the records that
// were queued behind that call.
// A page that could not be written (here past the file size limit, as on a full disk) says so, and why.
TEST_F(DlgDownloadContinueTest, AnErrorStaysUntilCancelClosesAtOnce) {
    server.SetResponse("/large", TestResponse::Ok(std::string(1 << 20, ' ')));
    struct Case {
        const char* target;
        const char* status;
        rlim_t fileSizeLimit;
    };
    for (const Case c : {Case{"/nothing", "Error: File not found: /nothing", RLIM_INFINITY},
                         Case{"/large", "Error: Could not write the downloaded file! (File too large)", 500 << 10}}) {
        SCOPED_TRACE(c.target);
        auto dialog = Dialog(c.target);
        {
            // The limit lives only inside this block, from before the download starts until its
            // error has arrived.
            std::optional<tw::test::FileSizeLimit> limit;
            if (c.fileSizeLimit != RLIM_INFINITY) limit.emplace(c.fileSizeLimit);
            dialog->show();
            ASSERT_TRUE(PumpUntil([&] { return dialog->Form().EndedWithError(); })) << "no error arrived";
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Status(*dialog), c.status);
        tw::test::MaybeGrab(*dialog, std::string("download-continue-error-") + (c.target + 1));
        // With an error shown no download runs, so Cancel closes the dialog at once with Rejected
        // and sets no abort.
        Button(*dialog, "cancelButton")->click();
        EXPECT_FALSE(dialog->isVisible()) << "nothing runs any more: Cancel closes at once";
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(g_bAbortDownloads.load());
    }
}

TEST_F(DlgDownloadContinueTest, APageThatArrivesAfterTheDialogWentIsRemoved) {
    TestResponse held = TestResponse::Ok("Price: 1");
    held.gate = "late";
    server.SetResponse("/late", held);
    {
        auto dialog = Dialog("/late");
        dialog->show();
        // The dialog is destroyed while the server still holds the page at gate "late". Opening
        // the gate lets the download finish with no dialog to take its files.
        ASSERT_TRUE(server.WaitForGate("late", 30s));
    }
    server.OpenGate("late");
    ASSERT_TRUE(doc.GetDownloadThreads().WaitIdle(30s));
    EXPECT_EQ(TempEntries(), std::vector<std::string>()) << "the record was freed with its three files";
}

}  // namespace
