// The up-to-date check against the loopback server, the start-up question's 50-day rule, and the
// new-version dialog's form with the close-and-install step driven through a host of the test's own.
#include "shell/UpToDateCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "shell/DialogNewVersionInfo.h"
#include "support/ScratchFolder.h"
#include "support/TestBytes.h"
#include "support/TestHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestZip.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::ScratchFolder;
using tw::test::TestHttpServer;
using tw::test::TestResponse;

namespace {

using tw::test::kBound;

// 2017-01-03 10:00:00 UTC, the installed release in most cases.
constexpr std::int64_t kInstalled = 1483437600;
// Seconds, matching the Unix times used by the server and InstalledReleaseDate.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// Formats Unix seconds as an HTTP date in UTC; kInstalled gives "Tue, 03 Jan 2017 10:00:00 GMT".
std::string HttpDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// A 200 answer whose Last-Modified header gives the server release's date, which the check
// compares with the installed date.
TestResponse Release(std::int64_t modified, std::string body = "Release 2.0\nFaster updates\n") {
    TestResponse r = TestResponse::Ok(std::move(body));
    r.headers.emplace_back("Last-Modified", HttpDate(modified));
    return r;
}

class UpToDateTest : public ::testing::Test {
protected:
    // Proxy variables are cleared so requests go straight to the loopback server. Temp files and
    // the clock are redirected to the fixture, and TearDown resets both.
    void SetUp() override {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_temp.Path());
        tw::SetClockForTesting(&m_clock);
        m_settings.Address = m_server.Url("/updates/");
        m_settings.requireHttps = false;  // the loopback server speaks plain HTTP
    }
    void TearDown() override {
        tw::SetClockForTesting(nullptr);
        tw::SetTempBaseForTesting("");
    }

    // Every query compares the server's date with kInstalled as the installed release.
    UpToDateAnswer Ask() const { return QueryServerRelease(m_settings, DownloadOptions(), kInstalled); }

    ScratchFolder m_temp;
    TestHttpServer m_server;
    tw::FixedClock m_clock{DateTime(2017, 2, 1, 12, 0, 0)};
    UpdateSettings m_settings;
};

// A release counts as newer only from two whole days: 1 day 23 hours later is still up to date
// with days 0, and exactly 2 days later is Newer with days 2. Completed holds only for the
// UpToDate and Newer answers.
TEST_F(UpToDateTest, ServerReleaseIsNewerFromTwoWholeDays) {
    struct Case {
        const char* what;
        TestResponse response;
        UpToDateAnswer::Kind kind;
        const char* message;
        long long days;
    } cases[] = {
        {"not on the server", TestResponse::Status(404), UpToDateAnswer::NotFound, kUpToDateNotFound, 0},
        {"no Last-Modified", TestResponse::Ok("text"), UpToDateAnswer::NoReleaseDate, kUpToDateNoDate, 0},
        {"older", Release(kInstalled - 30 * kDay), UpToDateAnswer::UpToDate, kUpToDateText, 0},
        {"1 day 23 h newer", Release(kInstalled + kDay + 23 * kHour), UpToDateAnswer::UpToDate, kUpToDateText, 0},
        {"2 days newer", Release(kInstalled + 2 * kDay), UpToDateAnswer::Newer, "", 2},
        {"server error", TestResponse::Status(500), UpToDateAnswer::Failed, "Up-to-date check error:\nHTTP 500", 0},
        {"a text too long", Release(kInstalled + 9 * kDay, std::string(kReleaseTextMaxBytes + 1, 'x')),
         UpToDateAnswer::Failed, "Up-to-date check error:\nThe answer is longer than", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.SetResponse("/updates/release.txt", c.response);
        const UpToDateAnswer a = Ask();
        EXPECT_EQ(a.kind, c.kind);
        // rfind from position 0 checks that the message starts with the expected text, which lets
        // the too-long case match a message that goes on past that text.
        EXPECT_EQ(a.message.rfind(c.message, 0), 0u) << a.message;
        EXPECT_EQ(a.days, c.days);
        EXPECT_EQ(a.Completed(), c.kind == UpToDateAnswer::UpToDate || c.kind == UpToDateAnswer::Newer);
    }
    // No case, including the failures, leaves a file in the private temp folder.
    EXPECT_EQ(tw::test::ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>{});
}

// The first query posts its Newer answer. The second is destroyed while the server holds its
// response, and must post nothing.
TEST_F(UpToDateTest, AQueryOnAWorkerPostsItsAnswerOrNothingOnceStopped) {
    m_server.SetResponse("/updates/release.txt", Release(kInstalled + 5 * kDay));
    auto sink = std::make_shared<tw::QueueSink<UpToDateAnswer>>();
    const auto ask = [this](const std::atomic<bool>* abort) {
        // The query passes an abort flag to the worker, and the lambda hands it on to
        // QueryServerRelease.
        return QueryServerRelease(m_settings, DownloadOptions(), kInstalled, abort);
    };
    {
        UpToDateQuery query(ask, sink);
        // WaitPop gives null if no answer arrives within 30 seconds.
        const std::unique_ptr<UpToDateAnswer> answer = sink->WaitPop(std::chrono::seconds(30));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->kind, UpToDateAnswer::Newer);
    }
    TestResponse held = Release(kInstalled + 5 * kDay);
    held.gate = "release";
    m_server.SetResponse("/updates/release.txt", held);
    {
        UpToDateQuery query(ask, sink);
        // Waiting for the gate makes sure the request is in flight when the query is destroyed at
        // the end of the block.
        ASSERT_TRUE(m_server.WaitForGate("release", std::chrono::seconds(30)));
    }  // stopped while the server holds its answer
    EXPECT_EQ(sink->size(), 0u) << "a stopped query answers nobody";
}

TEST_F(UpToDateTest, ReleaseTextKeepsItsLines) {
    m_server.SetResponse("/updates/release.txt", Release(kInstalled + 3 * kDay, "One\r\nTwo\rThree\nFour"));
    // CRLF, a lone CR and LF all become a single newline.
    EXPECT_EQ(Ask().releaseText, "One\nTwo\nThree\nFour");
    // The length 8 keeps the embedded NUL in the input; it is removed, so "a\0b" becomes "ab",
    // while the empty line survives.
    EXPECT_EQ(NormalizeReleaseText(std::string("a\0b\r\n\r\nc", 8)), "ab\n\nc");
}

// With requireHttps set, a plain-HTTP address fails before any request is sent. Settings from an
// empty store have no address, are not enabled, and fail too.
TEST_F(UpToDateTest, OnlyHttpsAddressesAreAskedAndNoAddressMeansNoCheck) {
    m_server.SetResponse("/updates/release.txt", Release(kInstalled + 3 * kDay));
    UpdateSettings fromRegistry = m_settings;
    fromRegistry.requireHttps = true;
    UpToDateAnswer a = QueryServerRelease(fromRegistry, DownloadOptions(), kInstalled);
    EXPECT_EQ(a.kind, UpToDateAnswer::Failed);
    EXPECT_NE(a.message.find("Only https"), std::string::npos) << a.message;
    EXPECT_EQ(m_server.Requests().size(), 0u);

    ScratchFolder regFolder;
    tw::RegistryStore store(regFolder.File("registry.reg"));
    UpdateSettings loaded = LoadUpdateSettings(store);
    EXPECT_FALSE(loaded.Enabled());
    // Both loads shown give requireHttps, whatever the store holds.
    EXPECT_TRUE(loaded.requireHttps);
    EXPECT_EQ(QueryServerRelease(loaded, DownloadOptions(), kInstalled).kind, UpToDateAnswer::Failed);

    ASSERT_TRUE(store.SetString(UpdateSettingsKey(), "Address", "https://updates.invalid/tickwise/"));
    ASSERT_TRUE(store.SetString(UpdateSettingsKey(), "PublicKey", "key"));
    loaded = LoadUpdateSettings(store);
    EXPECT_EQ(UpdateSettingsKey().Text(), "Software\\Tickwise\\Tickwise\\Update");
    EXPECT_TRUE(loaded.requireHttps);
    EXPECT_EQ(loaded.PublicKey, "key");
    // The three URLs are the address with release.txt, TKW.zip and TKW.zip.sig appended.
    EXPECT_EQ(loaded.ReleaseUrl(), "https://updates.invalid/tickwise/release.txt");
    EXPECT_EQ(loaded.PackageUrl(), "https://updates.invalid/tickwise/TKW.zip");
    EXPECT_EQ(loaded.SignatureUrl(), "https://updates.invalid/tickwise/TKW.zip.sig");
}

// The question comes only after more than 50 whole days: exactly 50, or 50 days and 23 hours 59
// minutes, asks nothing, while 51 asks. A future date, a switched-off check or no update address
// also asks nothing. The NoDate default asks.
TEST_F(UpToDateTest, StartUpQuestionComesAfterFiftyWholeDays) {
    const DateTime now(2017, 6, 1, 12, 0, 0);
    struct Case {
        const char* what;
        DateTime last;
        int wanted;
        bool hasAddress;
        bool asks;
    } cases[] = {
        {"50 days back", DateTime(2017, 4, 12, 12, 0, 0), 1, true, false},
        {"51 days back", DateTime(2017, 4, 11, 12, 0, 0), 1, true, true},
        {"51 days less a minute", DateTime(2017, 4, 11, 12, 1, 0), 1, true, false},
        {"in the future", DateTime(2018, 1, 1), 1, true, false},
        {"the default date", DateTime::NoDate(), 1, true, true},
        {"switched off", DateTime::NoDate(), 0, true, false},
        {"no update address", DateTime::NoDate(), 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneralOptions options;
        options.LastUpToDateCheck = c.last;
        options.CheckUpToDate = c.wanted;
        UpdateSettings settings;
        if (c.hasAddress) settings.Address = "https://updates.invalid";
        EXPECT_EQ(ShouldOfferUpToDateCheck(options, settings, now), c.asks);
    }
}

TEST_F(UpToDateTest, InstalledReleaseDateFromReleaseTextElseProgramElseFixedDate) {
    const std::string program = m_temp.File("bin/tickwise");
    const std::string releaseText = m_temp.File("bin/release.txt");
    std::filesystem::create_directories(m_temp.path() / "bin");
    tw::test::WriteFileText(program, "program");
    // Sets both the access and the modification time of the file to the given seconds.
    const auto setTime = [](const std::string& path, std::int64_t seconds) {
        const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    setTime(program, kInstalled);
    EXPECT_EQ(InstalledReleaseDate(program), kInstalled);
    tw::test::WriteFileText(releaseText, "release");
    setTime(releaseText, kInstalled + kDay);
    // A release.txt beside the program takes priority, so its time, a day after the program's, is
    // returned.
    EXPECT_EQ(InstalledReleaseDate(program), kInstalled + kDay);

    std::int64_t fixed = 0;
    ASSERT_TRUE(DateTime(2006, 1, 1).ToTimeT(fixed));
    // With no program file the date falls back to 1 January 2006.
    EXPECT_EQ(InstalledReleaseDate(m_temp.File("gone/tickwise")), fixed);
}

// --- the whole check, with the dialog's form ---

// The windows as a script: the dialog downloads, the install question and the save question are answered
// as the test says, and everything the check asks for is noted.
class ScriptedHost : public UpToDateHost {
public:
    // Switches that choose how the script answers; the members below them record what the check
    // did.
    bool downloadInDialog = true;
    bool answerInstall = true;
    SaveAnswer saveAnswer = SaveAnswer::Saved;

    std::vector<std::string> messages;
    std::string releaseTextShown;
    std::string statusAtEnd;
    bool closed = false;
    std::string started;
    bool installerExistedAtStart = false;
    std::string installerSeen;

    void ShowMessage(const std::string& text, Icon) override { messages.push_back(text); }

    // If downloadInDialog is off, the script cancels the dialog. Otherwise it starts the download
    // and passes each status record back to the form, until the form asks about installing, ends
    // cancelled, or turns the download button on again after an error. The result is true only
    // when the install answer ends with EndOk.
    bool RunNewVersionDialog(DialogNewVersionInfo& form) override {
        releaseTextShown = form.ReleaseText();
        if (!downloadInDialog) {
            form.OnCancel();
            return false;
        }
        auto toWidget = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
        form.OnDownloadNow(toWidget);
        // The download button stays off while a download runs.
        EXPECT_FALSE(form.DownloadEnabled());
        for (;;) {
            // A null record means nothing arrived within kBound, which counts as a hung download.
            auto record = toWidget->WaitPop(kBound);
            if (!record) {
                ADD_FAILURE() << "the download never ended";
                return false;
            }
            switch (form.OnDownloadStatus(std::move(record))) {
            case DialogNewVersionInfo::Action::AskToInstall:
                installerSeen = form.InstallerPath();
                statusAtEnd = form.StatusText();
                return form.OnInstallAnswer(answerInstall) == DialogNewVersionInfo::Action::EndOk;
            case DialogNewVersionInfo::Action::EndCancel: statusAtEnd = form.StatusText(); return false;
            default:
                if (form.DownloadEnabled()) {  // an error: the user gives up
                    statusAtEnd = form.StatusText();
                    return false;
                }
            }
        }
    }
    SaveAnswer AskToSaveChanges() override { return saveAnswer; }
    void CloseDocumentsAndExit() override { closed = true; }
    bool StartInstaller(const std::string& installer) override {
        started = installer;
        // Notes whether the installer file still exists when the install is started, before the
        // program's documents would be gone.
        installerExistedAtStart = tw::test::FileExists(installer);
        return true;
    }
};

class UpToDateCheckRun : public UpToDateTest {
protected:
    // The server offers a release 5 days newer and a zip holding setup.exe, signed with the test
    // key whose public half goes into the settings, so the whole check can download and verify.
    void SetUp() override {
        UpToDateTest::SetUp();
        m_settings.PublicKey = m_key.PublicRaw();
        const tw::test::Bytes zip = tw::test::BuildZip({tw::test::Stored("setup.exe", tw::test::Text("installer"))});
        m_server.SetResponse("/updates/release.txt", Release(kInstalled + 5 * kDay, "New things"));
        m_server.SetResponse("/updates/TKW.zip", TestResponse::Ok(std::string(zip.begin(), zip.end())));
        const tw::test::Bytes sig = m_key.Sign(zip);
        m_server.SetResponse("/updates/TKW.zip.sig", TestResponse::Ok(std::string(sig.begin(), sig.end())));
    }

    // The check works on the fixture's options and store, so Recorded can look at both afterwards.
    void Run(ScriptedHost& host) {
        UpToDateCheckContext context;
        context.options = &m_options;
        context.store = &m_store;
        context.settings = m_settings;
        context.installedSeconds = kInstalled;
        RunUpToDateCheck(context, host);
    }

    // The check is recorded only if both the stored options and the in-memory options hold the
    // fixed clock's time.
    bool Recorded() const {
        GeneralOptions loaded;
        LoadOptions(loaded, m_store);
        return loaded.LastUpToDateCheck == m_clock.Now() && m_options.LastUpToDateCheck == m_clock.Now();
    }

    tw::test::TestSigningKey m_key;
    ScratchFolder m_regFolder;
    tw::RegistryStore m_store{m_regFolder.File("registry.reg")};
    GeneralOptions m_options;
};

// A 404 shows one message and records nothing. An unchanged release shows the up-to-date text and
// is recorded, and no new-version dialog is opened.
TEST_F(UpToDateCheckRun, FailuresWarnAndAreNotRecordedUpToDateIsRecorded) {
    ScriptedHost host;
    m_server.SetResponse("/updates/release.txt", TestResponse::Status(404));
    Run(host);
    EXPECT_EQ(host.messages, std::vector<std::string>{kUpToDateNotFound});
    EXPECT_FALSE(Recorded());

    m_server.SetResponse("/updates/release.txt", Release(kInstalled));
    Run(host);
    EXPECT_EQ(host.messages.back(), kUpToDateText);
    EXPECT_TRUE(Recorded());
    EXPECT_EQ(host.releaseTextShown, "");
}

// The check is recorded in every case. The documents are closed and the installer started only
// when the changes were saved or discarded; after a cancelled or failed save the installer is
// deleted.
TEST_F(UpToDateCheckRun, InstallsOnlyWhenTheChangesAreSavedOrDeliberatelyDropped) {
    struct Case {
        SaveAnswer answer;
        bool installs;
    } cases[] = {{SaveAnswer::Saved, true},
                 {SaveAnswer::Discarded, true},
                 {SaveAnswer::Cancelled, false},
                 {SaveAnswer::Failed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ScriptedHost host;
        host.saveAnswer = c.answer;
        Run(host);
        EXPECT_EQ(host.releaseTextShown, "New things");
        EXPECT_EQ(host.statusAtEnd, "Finished downloading '" + m_settings.PackageUrl() + "'.");
        EXPECT_TRUE(Recorded());
        EXPECT_EQ(host.closed, c.installs);
        EXPECT_EQ(host.started, c.installs ? host.installerSeen : "");
        EXPECT_EQ(host.installerExistedAtStart, c.installs);
        // An installer that is not started goes with the dialog; one that is, stays for it to run.
        EXPECT_EQ(tw::test::FileExists(host.installerSeen), c.installs);
        if (c.installs) {
            EXPECT_EQ(tw::test::ReadFileText(host.installerSeen), "installer");
        }
        // Removes the download folder so that the next case starts with an empty temp folder.
        tw::RemoveTempFolder(std::filesystem::path(host.installerSeen).parent_path().string());
    }
}

// Answering no installs nothing but still records the check. A signature of 64 bytes of junk fails
// verification, the status says so, nothing is started, and no temp file is left.
TEST_F(UpToDateCheckRun, NoAtTheInstallQuestionOrABadPackageInstallsNothing) {
    ScriptedHost no;
    no.answerInstall = false;
    Run(no);
    EXPECT_FALSE(no.closed);
    EXPECT_EQ(no.started, "");
    EXPECT_TRUE(Recorded());

    m_server.SetResponse("/updates/TKW.zip.sig", TestResponse::Ok(std::string(64, 'x')));
    ScriptedHost forged;
    Run(forged);
    EXPECT_NE(forged.statusAtEnd.find("signature of the update package does not hold"), std::string::npos)
        << forged.statusAtEnd;
    EXPECT_FALSE(forged.closed);
    EXPECT_EQ(forged.started, "");
    EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>{});
}

// Extracting keeps the last status. A progress record with a total of 0 shows only the bytes read.
// Errors leave the action at None with the button back on, and only an abort ends the dialog.
TEST_F(UpToDateCheckRun, FormShowsEachStepAndADownloadMayBeStartedAgainAfterAnError) {
    DialogNewVersionInfo form("text", m_settings, DownloadOptions());
    EXPECT_TRUE(form.DownloadEnabled());
    EXPECT_EQ(form.StatusText(), "");

    struct Step {
        int state;
        int detail;
        int kbRead;
        int kbTotal;
        const char* status;
        DialogNewVersionInfo::Action action;
    } steps[] = {
        {DOWNLOAD_INITIALIZED, 0, 0, 0, "Initialized", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_CONNECTING, 0, 0, 0, "Connecting...", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_PROGRESS, 0, 100, 0, "Download 100 KB", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_PROGRESS, 0, 200, 300, "Download 200 KB / 300 KB", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_EXTRACTING, 0, 0, 0, "Download 200 KB / 300 KB", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_ERROR, DownloadDetail::kTimeout, 0, 0, "Error: Timeout!", DialogNewVersionInfo::Action::None},
        {DOWNLOAD_ERROR, DownloadDetail::kWriteFailed, 0, 0, "Error: Could not write the downloaded file! (File too large)",
         DialogNewVersionInfo::Action::None},
        {DOWNLOAD_ABORTED, 0, 0, 0, "Download aborted!", DialogNewVersionInfo::Action::EndCancel},
    };
    for (const Step& s : steps) {
        auto r = std::make_unique<DownloadStatusRecord>();
        r->m_nState = s.state;
        r->m_nDetail = s.detail;
        r->m_nKBRead = s.kbRead;
        r->m_nKBTotal = s.kbTotal;
        // The write-failure message is added in parentheses after the error text.
        if (s.detail == DownloadDetail::kWriteFailed) r->m_szMessage = "File too large";
        EXPECT_EQ(form.OnDownloadStatus(std::move(r)), s.action);
        EXPECT_EQ(form.StatusText(), s.status);
    }
    EXPECT_TRUE(form.DownloadEnabled());

    // A second finished download replaces the installer of the first.
    std::vector<std::string> folders;
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<DownloadStatusRecord>();
        r->m_nState = DOWNLOAD_FINISHED;
        r->m_szURL = "https://updates.invalid/TKW.zip";
        r->m_szFolder = tw::CreateTempFolder();
        r->m_szFile = r->m_szFolder + "/setup.exe";
        tw::test::WriteFileText(r->m_szFile, "installer");
        // The record owns its folder, so the form may delete the folder once the record is
        // replaced.
        r->SetOwnsFiles(true);
        folders.push_back(r->m_szFolder);
        EXPECT_EQ(form.OnDownloadStatus(std::move(r)), DialogNewVersionInfo::Action::AskToInstall);
    }
    // The second finished download deletes the first one's folder, and its own installer becomes
    // the current one.
    EXPECT_FALSE(tw::test::FileExists(folders[0]));
    EXPECT_EQ(form.InstallerPath(), folders[1] + "/setup.exe");
    EXPECT_TRUE(tw::test::FileExists(form.InstallerPath()));
    EXPECT_EQ(form.StatusText(), "Finished downloading 'https://updates.invalid/TKW.zip'.");
}

// A dialog that goes away mid-download stops its thread; what the thread sends afterwards reaches nobody
// and leaves nothing behind.
TEST_F(UpToDateCheckRun, ClosingTheDialogCancelsTheDownloadAndDropsItsRecords) {
    // The body is held after 1000 of its 300000 bytes, so the cancel comes in the middle of the
    // download.
    TestResponse held = TestResponse::Ok(std::string(300000, 'z'));
    held.gate = "body";
    held.gateAfterBytes = 1000;
    m_server.SetResponse("/updates/TKW.zip", held);
    auto toWidget = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
    {
        DialogNewVersionInfo form("text", m_settings, DownloadOptions());
        form.OnDownloadNow(toWidget);
        ASSERT_TRUE(m_server.WaitForGate("body", kBound));
        form.OnCancel();
        // Records of the bytes that came before the cancel may still have been on their way until then.
        const std::size_t before = toWidget->size();
        m_server.OpenGate("body");
        // WaitIdle waits for the download thread to stop; after the cancel, no new record may
        // reach the sink.
        ASSERT_TRUE(form.WaitIdle(kBound));
        EXPECT_EQ(toWidget->size(), before);
    }
    while (auto r = toWidget->TryPop()) EXPECT_FALSE(IsFinalDownloadState(r->m_nState));
    EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>{});
    // The cancel must leave the global abort flag cleared afterwards.
    EXPECT_FALSE(g_bAbortDownloads.load());
}

}  // namespace
