// The program's start with its windows, as `tickwise -u FILE` runs it on a desktop with a tray: the
// portfolio is updated and saved and the run ends, whatever happens to the up-to-date question that is
// due at the same time, and a signal to stop still ends it while a question box waits for an answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "kit/ui/ModalDialogs.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "shell/CommandLine.h"
#include "shell/Options.h"
#include "shell/UpToDateCheck.h"
#include "shell/ui/SekuroApp.h"
#include "support/TestHttpServer.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::ScratchFolder;
using tw::test::TestResponse;

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        tw::test::TestApp();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
        // The up-to-date question is due: an update address, and the last check long ago.
        registry.Store().SetString(UpdateSettingsKey(), "Address", "https://updates.example.org/tickwise/");
        options.LastUpToDateCheck = tw::DateTime(2001, 1, 1);
        TestResponse price = TestResponse::Ok("Price: 12,50");
        price.gate = "price";
        server.SetResponse("/price", price);
        portfolio = WritePortfolio();
    }
    ~StartupTest() override {
        g_bAbortDownloads = false;
        tw::SetTempBaseForTesting("");
    }

    std::string WritePortfolio() {
        CSekuroDoc doc;
        doc.OnNewDocument();
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "BASF";
        item->m_bDownload = 1;
        item->m_serverSettings.URL = server.Url("/price");
        item->m_serverSettings.Text_before_Value = "Price:";
        item->m_serverSettings.Timeout = 30;
        doc.AppendItem(std::move(item));
        const std::string path = registry.Folder().File("depot.tkw");
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    // Runs `tickwise -u portfolio` with a tray; `whileAsked` runs once the question box is up. A run
    // that does not end is ended after a long bound, and the test fails.
    int RunUpdateMode(const std::function<void()>& whileAsked) {
        CMyCommandLineInfo info = CMyCommandLineInfo::Parse({"-u", portfolio});
        WindowedRun run;
        run.commandLine = &info;
        run.options = &options;
        run.stop = &stop;
        run.hasTray = [] { return true; };
        QObject watcher;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &watcher, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || box->objectName() != QStringLiteral("questionBox") || asked) return;
            asked = true;
            whileAsked();
        });
        poll.start(10);
        QTimer::singleShot(60000, &watcher, [] {
            ADD_FAILURE() << "the update mode did not end";
            tw::CancelModalDialogs();
            QCoreApplication::exit(99);
        });
        return RunWindowedSession(run);
    }

    double StoredClose() {
        CSekuroDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(portfolio));
        for (ItemId id : doc.GetItemIds()) {
            const std::vector<CKurs> list = doc.GetQuotationListCopy(id);
            if (doc.GetItem(id)->m_strName == "BASF" && !list.empty()) return list.back().m_dClose;
        }
        return 0;
    }

    ScratchFolder m_temp;
    tw::test::ScratchRegistry registry;
    tw::test::TestHttpServer server;
    GeneralOptions options;
    std::atomic<bool> stop{false};
    bool asked = false;
    std::string portfolio;
};

TEST_F(StartupTest, TheUpdateModeEndsAfterItsLastJobWhileTheQuestionIsStillOpen) {
    const int status = RunUpdateMode([this] { server.OpenGate("price"); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(asked) << "the question was due";
    EXPECT_DOUBLE_EQ(StoredClose(), 12.5) << "saved before the end";
    EXPECT_LT(options.LastUpToDateCheck.GetDays(), tw::DateTime(2002, 1, 1).GetDays())
        << "a question nobody answered is asked again";
    EXPECT_FALSE(tw::IsModalSessionOpen());
}

TEST_F(StartupTest, ASignalToStopEndsTheUpdateModeWhileAQuestionWaits) {
    const int status = RunUpdateMode([this] { stop = true; });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(asked);
    EXPECT_DOUBLE_EQ(StoredClose(), 0) << "the held download was stopped";
    EXPECT_FALSE(tw::IsModalSessionOpen());
}

}  // namespace
