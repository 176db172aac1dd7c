// The command-line modes through the real executable: a portfolio made by the document, the program run
// on it, the result read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadRecords.h"
#include "shell/CommandLineModes.h"
#include "shell/Options.h"
#include "support/DocumentFakes.h"
#include "support/RegExpClock.h"
#include "support/Waits.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/ToolRunner.h"

using tw::test::ScratchFolder;
using tw::test::TestHttpServer;
using tw::test::TestResponse;

namespace {

const std::string kProgram = std::string(TW_BINARY_DIR) + "/src/tickwise";

class CommandLineModes : public tw::test::DocumentFixture {
protected:
    CommandLineModes() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_dir.File("registry.reg")));
    }
    ~CommandLineModes() override { tw::SetRegistryForTesting(nullptr); }

    ItemId AddItem(const std::string& name, const std::string& symbol, const std::string& url) {
        const ItemId id = Add(name);
        CSekuro& item = Item(id);
        item.m_strSymbol = symbol;
        item.m_bDownload = 1;
        item.m_serverSettings.URL = url;
        item.m_serverSettings.Text_before_Value = "Price:";
        item.m_serverSettings.Timeout = 20;
        return id;
    }

    // The program's settings and temporary files in the scratch folder, and no proxy.
    std::vector<std::string> Environment(const std::vector<std::string>& more) const {
        std::vector<std::string> env = {"TICKWISE_REGISTRY=" + m_dir.File("registry.reg"), "TMPDIR=" + m_tmp,
                                        "http_proxy=", "HTTP_PROXY=", "all_proxy=", "ALL_PROXY="};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    tw::test::ToolResult Run(const std::vector<std::string>& args, const std::vector<std::string>& moreEnv = {}) {
        return tw::test::RunTool(kProgram, args, Environment(moreEnv), m_dir.Path());
    }

    // The program on `args`, started as Run does, with a home of its own in the scratch folder where it writes
    // its log (LogText()).
    std::unique_ptr<tw::test::ToolProcess> Start(const std::vector<std::string>& args, tw::test::ToolStart start = {}) {
        tw::Registry().SetDword(tw::RegPath::Root().Child("Debug"), "LogToFile", 1);
        const std::string home = m_dir.File("home");
        return std::make_unique<tw::test::ToolProcess>(
            kProgram, args,
            Environment({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_STATE_HOME=" + home + "/state"}),
            m_dir.Path(), start);
    }
    std::string LogText() const { return tw::test::ReadFileText(m_dir.File("home/Documents/TKW_log.txt")); }

    // Every file below the program's temporary folders, whichever run's it is.
    std::set<std::string> TemporaryFiles() const {
        std::set<std::string> files;
        for (const std::string& folder : ProgramFolders()) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec)) files.insert(it->path().string());
            }
        }
        return files;
    }
    std::string UserTempFolder() const { return m_tmp + "/tickwise-" + std::to_string(::geteuid()); }
    // The program's folders in the temporary folder: the usual one, and those beside it where the usual name is
    // taken (real folders, not links).
    std::vector<std::string> ProgramFolders() const {
        const std::string usual = std::filesystem::path(UserTempFolder()).filename();
        std::vector<std::string> folders;
        for (const std::string& name : ScratchFolder::Entries(m_tmp)) {
            std::error_code ec;
            if ((name == usual || name.starts_with(usual + "-")) &&
                std::filesystem::symlink_status(m_tmp + "/" + name, ec).type() == std::filesystem::file_type::directory)
                folders.push_back(m_tmp + "/" + name);
        }
        return folders;
    }

    // A page whose transfer holds at `gate` when its file has begun.
    static TestResponse HeldHalfway(const std::string& gate) {
        TestResponse half = TestResponse::Ok("Price: 1,00" + std::string(4096, ' '));
        half.gate = gate;
        half.gateAfterBytes = 1024;
        return half;
    }

    // Asks `look` until it finds something (other than an empty value), at most kBound; what it found last.
    template <class Look>
    static auto Await(Look look) {
        const auto until = std::chrono::steady_clock::now() + tw::test::kBound;
        for (;;) {
            auto found = look();
            if (found != decltype(found){} || std::chrono::steady_clock::now() >= until) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waits until a temporary file other than `known` exists; that file, or "" when none came.
    std::string AwaitTemporaryFile(const std::set<std::string>& known = {}) const {
        return Await([&] {
            for (const std::string& file : TemporaryFiles())
                if (!known.contains(file)) return file;
            return std::string();
        });
    }
    // Waits for a process that `parent` started from `program`; 0 when none came.
    static pid_t AwaitChild(pid_t parent, const std::string& program) {
        return Await([&] {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
                const std::string name = entry.path().filename();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                const std::string stat = tw::test::ReadFileText(entry.path() / "stat");
                const std::size_t open = stat.find('('), close = stat.rfind(')');
                pid_t ppid = 0;
                if (close != std::string::npos && stat.substr(open + 1, close - open - 1) == program &&
                    std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent)
                    return static_cast<pid_t>(std::stoi(name));
            }
            return pid_t{0};
        });
    }
    // Whether `signal` is in the set `name` ("SigIgn", "SigCgt", ...) of process `pid`.
    static bool InSignalSet(pid_t pid, const std::string& name, int signal) {
        const std::string status = tw::test::ReadFileText("/proc/" + std::to_string(pid) + "/status");
        const std::size_t at = status.find("\n" + name + ":");
        return at != std::string::npos &&
               (std::stoull(status.substr(at + name.size() + 2), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    // Ended: no such process, or one that only waits to be collected.
    static bool Ended(pid_t pid) {
        const std::string stat = tw::test::ReadFileText("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
    }

    // The closes stored in the portfolio file, item by item in list order.
    std::vector<std::vector<double>> ClosesInFile(const std::string& path) {
        CSekuroDoc other(hooks);
        EXPECT_TRUE(other.OnOpenDocument(path));
        std::vector<std::vector<double>> closes;
        for (ItemId id : other.GetItemIds()) closes.push_back(Closes(other.GetQuotationListCopy(id)));
        return closes;
    }

    // A user that owns nothing else on this machine, for a process limit, which binds any user but root: the
    // scratch folder becomes its own. 0 when the test cannot change users (it is not root).
    uid_t GiveScratchToAUserOfItsOwn() {
        if (::geteuid() != 0) return 0;
        const uid_t user = 40000 + static_cast<uid_t>(::getpid() % 20000);
        std::error_code ec;
        if (::chown(m_dir.Path().c_str(), user, user) != 0) return 0;
        for (auto it = std::filesystem::recursive_directory_iterator(m_dir.Path(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (::lchown(it->path().c_str(), user, user) != 0) return 0;
        }
        return ec ? 0 : user;
    }

    ScratchFolder m_dir;
    std::string m_tmp = m_dir.Path();  // the programs' TMPDIR
};

}  // namespace

TEST_F(CommandLineModes, ExportWritesTheCsvBesideThePortfolio) {
    const ItemId id = AddItem("Basf", "  BAS.DE ", "");
    Doc().AddQuotation(id, CKurs(tw::DateTime(2016, 3, 1, 17, 35, 0), 12.5, 12.0, 13.0, 11.5, 1500.4), false, false);
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    const auto r = Run({"-e", portfolio});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string csv = tw::test::ReadFileText(m_dir.File("depot.csv"));
    EXPECT_NE(csv.find("#Symbol; Date; Time; Close; Open; Low; High; Volume\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("BAS.DE; 2016-03-01; 17:35; 12.5000; 12.0000; 11.5000; 13.0000; 1500\r\n"), std::string::npos)
        << csv;
}

// A new portfolio: the built-in items and an item, none of them with a quotation yet.
TEST_F(CommandLineModes, ExportOfAPortfolioWithoutQuotationsSaysNothingWasExported) {
    const std::string portfolio = m_dir.File("empty.tkw");
    ASSERT_TRUE(Doc().OnNewDocument());
    AddItem("No quotations", "NQ", "");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    const auto r = Run({"-e", portfolio});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(tw::test::FileExists(m_dir.File("empty.csv"))) << r.output;
    EXPECT_EQ(r.output.find("exported to"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Nothing was exported"), std::string::npos) << r.output;
}

TEST_F(CommandLineModes, UpdateStoresTheNewQuotationsAndSaves) {
    TestHttpServer server;
    server.SetResponse("/a", TestResponse::Ok("<p>Price: 12,50</p>"));
    server.SetResponse("/b", TestResponse::Ok("<p>Price: 1.234,75</p>"));
    AddItem("A", "", server.Url("/a"));
    AddItem("B", "", server.Url("/b"));
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    const auto r = Run({"-u", portfolio});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto closes = ClosesInFile(portfolio);
    std::vector<double> all;
    for (const auto& c : closes) all.insert(all.end(), c.begin(), c.end());
    EXPECT_NE(std::find(all.begin(), all.end(), 12.5), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), 1234.75), all.end());
}

// Updates of a portfolio kept in another folder and reached through a chain of relative links go to the file
// where the chain ends, run after run; the links stay, and what a killed update left beside the file goes.
TEST_F(CommandLineModes, UpdatesThroughAChainOfLinksReachTheFileWhereItEnds) {
    TestHttpServer server;
    AddItem("A", "", server.Url("/a"));
    for (const char* folder : {"synced", "links"}) std::filesystem::create_directory(m_dir.File(folder));
    const std::string real = m_dir.File("synced/depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(real));
    const std::string leftover = m_dir.File("synced/.depot.tkw.Killed00.tmp");
    tw::test::WriteFileText(leftover, "what a killed update wrote");
    std::filesystem::create_symlink("../synced/depot.tkw", m_dir.File("links/depot.tkw"));
    std::filesystem::create_symlink("links/depot.tkw", m_dir.File("depot.tkw"));

    for (const auto& [page, close] : {std::pair{"<p>Price: 12,50</p>", 12.5}, std::pair{"<p>Price: 13,75</p>", 13.75}}) {
        SCOPED_TRACE(page);
        server.SetResponse("/a", TestResponse::Ok(page));
        const auto r = Run({"-u", m_dir.File("depot.tkw")});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(std::filesystem::read_symlink(m_dir.File("depot.tkw")), "links/depot.tkw");
        EXPECT_EQ(std::filesystem::read_symlink(m_dir.File("links/depot.tkw")), "../synced/depot.tkw");
        std::vector<double> all;
        for (const auto& c : ClosesInFile(real)) all.insert(all.end(), c.begin(), c.end());
        EXPECT_NE(std::find(all.begin(), all.end(), close), all.end());
        EXPECT_EQ(ScratchFolder::Entries(m_dir.File("synced")), std::vector<std::string>{"depot.tkw"});
    }
}

TEST_F(CommandLineModes, APlatformSetWithoutADisplayStillUpdates) {
    TestHttpServer server;
    server.SetResponse("/a", TestResponse::Ok("<p>Price: 12,50</p>"));
    AddItem("A", "", server.Url("/a"));
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    // Set system-wide, as cron passes it on; there is no X server to reach.
    const auto r = Run({"-u", portfolio}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto closes = ClosesInFile(portfolio);
    EXPECT_NE(std::find(closes.begin(), closes.end(), std::vector<double>{12.5}), closes.end());
}

TEST_F(CommandLineModes, UnknownSwitchesAreIgnoredWithAWarning) {
    const ItemId id = AddItem("Basf", "BAS.DE", "");
    Doc().AddQuotation(id, CKurs(tw::DateTime(2016, 3, 1, 17, 35, 0), 12.5, 12.0, 13.0, 11.5, 1500.4), false, false);
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const auto r = Run({"-U", "-e", "-style", "Fusion", portfolio});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ignoring unknown option(s): -U\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Usage"), std::string::npos) << r.output;
    EXPECT_NE(tw::test::ReadFileText(m_dir.File("depot.csv")).find("BAS.DE; 2016-03-01"), std::string::npos);
}

TEST_F(CommandLineModes, APortfolioWithoutEligibleItemsEndsAtOnce) {
    AddItem("No page", "", "");
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const auto r = Run({"-u", portfolio});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(CommandLineModes, AnUnreadablePortfolioFailsWithAMessage) {
    const std::string broken = m_dir.File("broken.tkw");
    tw::test::WriteFileText(broken, "this is no portfolio");
    for (const char* mode : {"-u", "-e"}) {
        const auto r = Run({mode, broken});
        EXPECT_NE(r.exitCode, 0) << mode;
        EXPECT_NE(r.output.find("Unexpected file format."), std::string::npos) << r.output;
        const auto missing = Run({mode, m_dir.File("missing.tkw")});
        EXPECT_NE(missing.exitCode, 0) << mode;
        EXPECT_FALSE(missing.output.empty());
    }
    EXPECT_FALSE(tw::test::FileExists(m_dir.File("broken.csv")));
}

TEST_F(CommandLineModes, SigtermDuringAHeldDownloadEndsWithASavedLoadableFile) {
    TestHttpServer server;
    server.SetResponse("/quick", TestResponse::Ok("Price: 3,25"));
    TestResponse held = TestResponse::Ok("Price: 9,75");
    held.gate = "hold";
    server.SetResponse("/held", held);
    AddItem("Quick", "", server.Url("/quick"));
    AddItem("Held", "", server.Url("/held"));
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    // Killed with the test should the test end first.
    tw::test::ToolProcess program(kProgram, {"-u", portfolio},
                                  {"TICKWISE_REGISTRY=" + m_dir.File("registry.reg"), "TMPDIR=" + m_dir.Path()},
                                  m_dir.Path(), {.inheritEnvironment = false});
    ASSERT_TRUE(program.Started());
    const bool held_ = server.WaitForGate("hold", std::chrono::seconds(30));
    EXPECT_TRUE(held_);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const tw::test::ToolResult r = program.Wait();
    server.OpenGate("hold");
    EXPECT_EQ(r.exitCode, 0) << r.output;

    const auto closes = ClosesInFile(portfolio);
    std::vector<double> all;
    for (const auto& c : closes) all.insert(all.end(), c.begin(), c.end());
    // The quick page's quotation may or may not have been stored before the abort; the held one never is.
    EXPECT_EQ(std::find(all.begin(), all.end(), 9.75), all.end());
}

// SIGINT and SIGTERM leave nothing of the run in the temporary folder: neither the page of a download in flight nor
// the run's folder, with which also the files of a download let go at the end go (see the test of a search that
// does not heed the stop).
TEST_F(CommandLineModes, AStopLeavesNoTemporaryFile) {
    TestHttpServer server;
    AddItem("Held", "", server.Url("/held"));
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string gate = "held " + std::to_string(signal);
        server.SetResponse("/held", HeldHalfway(gate));
        const auto program = Start({"-u", portfolio});
        ASSERT_NE(AwaitTemporaryFile(), "") << "the page";
        ASSERT_EQ(::kill(program->Pid(), signal), 0);
        const tw::test::ToolResult r = program->Wait();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ScratchFolder::Entries(UserTempFolder()), std::vector<std::string>());
        server.OpenGate(gate);
    }
}

// A start removes the temporary files of runs that no longer live (one killed here), and never a file of a
// program that still runs, which removes its own at its end. So it is also where something else stands at the
// program's usual folder name in the temporary folder, which anyone may write: the runs share one folder of the
// user's beside it, or the user's own folder there that others may enter is made private.
TEST_F(CommandLineModes, AStartRemovesTheFilesOfEndedRunsAndNeverThoseOfARunningOne) {
    TestHttpServer server;
    for (const std::string gate : {"killed", "running"}) {
        Doc().DeleteContents();
        AddItem(gate, "", server.Url("/" + gate));
        ASSERT_TRUE(Doc().OnSaveDocument(m_dir.File(gate + ".tkw")));
    }
    Doc().DeleteContents();
    const ItemId id = AddItem("Exported", "EX", "");
    Doc().AddQuotation(id, CKurs(tw::DateTime(2016, 3, 1, 17, 35, 0), 12.5), false, false);
    ASSERT_TRUE(Doc().OnSaveDocument(m_dir.File("exported.tkw")));

    struct Case {
        const char* what;
        void (*prepare)(const std::string& usual, const std::string& elsewhere);
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"a file", [](const std::string& u, const std::string&) { tw::test::WriteFileText(u, "a file"); }},
        {"a link to a folder", [](const std::string& u, const std::string& e) {
             ASSERT_EQ(::mkdir(e.c_str(), 0700), 0);
             ASSERT_EQ(::symlink(e.c_str(), u.c_str()), 0);
         }},
        {"the user's folder that others may read", [](const std::string& u, const std::string&) {
             ASSERT_EQ(::mkdir(u.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(u.c_str(), 0755), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string row = std::to_string(&c - cases);
        m_tmp = m_dir.File("tmp" + row);
        ASSERT_EQ(::mkdir(m_tmp.c_str(), 0700), 0);
        c.prepare(UserTempFolder(), m_tmp + "/elsewhere");
        for (const std::string gate : {"killed", "running"}) server.SetResponse("/" + gate, HeldHalfway(gate + row));

        const auto killed = Start({"-u", m_dir.File("killed.tkw")});
        const std::string killedFile = AwaitTemporaryFile();
        ASSERT_NE(killedFile, "");
        ASSERT_EQ(::kill(killed->Pid(), SIGKILL), 0);
        killed->Wait();
        ASSERT_TRUE(tw::test::FileExists(killedFile));

        const auto running = Start({"-u", m_dir.File("running.tkw")});
        const std::string runningFile = AwaitTemporaryFile({killedFile});
        ASSERT_NE(runningFile, "");
        EXPECT_FALSE(tw::test::FileExists(killedFile)) << "the start of the second run removes it";

        const auto exported = Start({"-e", m_dir.File("exported.tkw")})->Wait();
        EXPECT_EQ(exported.exitCode, 0) << exported.output;
        EXPECT_EQ(TemporaryFiles(), std::set<std::string>{runningFile}) << "a run that still goes keeps its page";

        server.OpenGate("running" + row);
        const tw::test::ToolResult r = running->Wait();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // One folder that the runs shared, with nothing left in it.
        const std::vector<std::string> folders = ProgramFolders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(ScratchFolder::Entries(folders[0]), std::vector<std::string>());
        EXPECT_EQ(ScratchFolder::Entries(m_tmp + "/elsewhere"), std::vector<std::string>());
    }
}

// Ctrl+C reaches the whole job in the terminal: the program, not the terminal, ends its search helper, so the
// search is logged as cancelled rather than as a helper that died of the signal, and no helper stays.
TEST_F(CommandLineModes, CtrlCCancelsASearchWhoseHelperTheProgramEnds) {
    TestHttpServer server;
    server.SetResponse("/price", TestResponse::Ok(std::string(1 << 20, 'q')));
    CSekuro& item = Item(AddItem("Searched", "", server.Url("/price")));
    item.m_serverSettings.Filtering = 1;
    // Every start position runs to the page's end: a search that runs to its allowance unless it is stopped.
    item.m_serverSettings.RegExp = "(*NO_START_OPT)[^<]*[<]z[&quotation_close]";
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    const auto program = Start({"-u", portfolio}, {.ownProcessGroup = true});
    const pid_t helper = AwaitChild(program->Pid(), "tw-match");
    ASSERT_GT(helper, 0);
    // As every program it starts, the helper has the default action of SIGXFSZ, which the program catches.
    EXPECT_FALSE(InSignalSet(helper, "SigIgn", SIGXFSZ) || InSignalSet(helper, "SigCgt", SIGXFSZ));
    ASSERT_EQ(::kill(-program->Pid(), SIGINT), 0);
    const tw::test::ToolResult r = program->Wait();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = LogText();
    EXPECT_NE(log.find("RegExp search cancelled!"), std::string::npos) << log;
    EXPECT_EQ(log.find("ended before it answered"), std::string::npos) << log;
    EXPECT_TRUE(Ended(helper));
}

// A write past the file size limit (ulimit -f) is a failed write: the download reports it and its file goes, a
// save or an export keeps the file that was there, and the program ends as it does after any failure.
TEST_F(CommandLineModes, AFileSizeLimitMakesAWriteFailAndEndsNothing) {
    TestHttpServer server;
    server.SetResponse("/large", TestResponse::Ok("Price: 1,00" + std::string(1 << 20, ' ')));
    server.SetResponse("/small", TestResponse::Ok("Price: 2,00"));
    AddItem("Large", "", server.Url("/large"));
    const ItemId small = AddItem("Small", "SM", server.Url("/small"));
    for (int d = 1; d <= 28; ++d)
        Doc().AddQuotation(small, CKurs(tw::DateTime(2016, 2, d, 17, 35, 0), d), false, false);
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const std::string saved = tw::test::ReadFileText(portfolio);
    const std::string csv = m_dir.File("depot.csv");
    tw::test::WriteFileText(csv, "an earlier export");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        rlim_t limit;
        int exitCode;
        std::string said;    // on standard error or in the log
        bool portfolioSaved;
    };
    const Case cases[] = {
        {"a page over the limit", {"-u", portfolio}, 500 << 10, 0,
         "Error writing the download of '/large': File too large", true},
        {"a save over the limit", {"-u", portfolio}, saved.size(), 1,
         "Failed to save document. File too large.\nCould not save the portfolio '" + portfolio + "'. File too large.\n",
         false},
        {"an export over the limit", {"-e", portfolio}, 1000, 1, "File could not be saved (27): File too large\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tw::test::WriteFileText(portfolio, saved);
        std::filesystem::remove(m_dir.File("home/Documents/TKW_log.txt"));
        const tw::test::ToolResult r = Start(c.args, {.fileSizeLimit = c.limit})->Wait();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE((r.output + LogText()).find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(tw::test::ReadFileText(portfolio) != saved, c.portfolioSaved);
        EXPECT_EQ(tw::test::ReadFileText(csv), "an earlier export");
        EXPECT_EQ(TemporaryFiles(), std::set<std::string>());
        for (const std::string& name : ScratchFolder::Entries(m_dir.Path()))
            EXPECT_FALSE(name.ends_with(".tmp")) << name << ": a save's temporary file";
    }
}

// A search that does not heed the stop (held here, as a rule that backtracks for minutes would be) cannot keep
// the update: a stop ends the run at once, and the search ends on its own. The page it still holds goes with the
// run's folder at the program's end, which the search, going on, cannot fill again.
TEST_F(CommandLineModes, AStopEndsTheUpdateAtOnceWhileASearchGoesOn) {
    tw::SetTempBaseForTesting(m_dir.Path());
    TestHttpServer server;
    server.SetResponse("/price", TestResponse::Ok("Price: 3,25"));
    CSekuro& item = Item(AddItem("Held", "", server.Url("/price")));
    item.m_serverSettings.Filtering = 1;
    item.m_serverSettings.RegExp = "Price: [&quotation_close]";
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));

    tw::test::RegExpClockGate gate(std::chrono::minutes(1));
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&] {
        EXPECT_TRUE(gate.WaitUntilHeld(tw::test::kBound));
        stopped = std::chrono::steady_clock::now();
        stop = true;
    });
    GeneralOptions options;
    std::ostringstream err;
    EXPECT_EQ(RunUpdateMode(portfolio, CommandLineRun{&options, &err, &stop}), 0) << err.str();
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    // Promptly, with room for a loaded machine; the run used to last until the search ended.
    EXPECT_LT(ended - stopped, std::chrono::seconds(5));
    EXPECT_EQ(tw::ThreadRegistry::Strays(), 1u);
    EXPECT_EQ(TemporaryFiles().size(), 1u) << "the page the search reads";
    tw::EndRunTempFolder();
    EXPECT_EQ(TemporaryFiles(), std::set<std::string>());
    gate.Open();
    EXPECT_TRUE(tw::ThreadRegistry::WaitForStrays(tw::test::kBound));
    EXPECT_EQ(ScratchFolder::Entries(UserTempFolder()), std::vector<std::string>());
    g_bAbortDownloads = false;
    tw::SetTempBaseForTesting("");
}

// A stop requested while a portfolio loads or its quotations are exported ends the run at once: no export
// file, the portfolio file as it was, and a word on standard error.
TEST_F(CommandLineModes, AStopEndsLoadingAndExportingWithoutWritingAnything) {
    const ItemId id = AddItem("Basf", "BAS.DE", "");
    for (int d = 1; d <= 28; ++d)
        Doc().AddQuotation(id, CKurs(tw::DateTime(2016, 2, d, 17, 35, 0), d), false, false);
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const std::string saved = tw::test::ReadFileText(portfolio);

    std::atomic<bool> stop{true};
    GeneralOptions options;
    std::ostringstream err;
    const CommandLineRun run{&options, &err, &stop};
    EXPECT_EQ(RunExportMode(portfolio, run), 1);
    EXPECT_EQ(RunUpdateMode(portfolio, run), 1);
    EXPECT_EQ(err.str(), "Stopped on request.\nStopped on request.\n");
    EXPECT_FALSE(tw::test::FileExists(m_dir.File("depot.csv")));
    EXPECT_EQ(tw::test::ReadFileText(portfolio), saved);

    // Stopped after the portfolio is open: the export writes nothing.
    DocumentHooks stoppable = hooks;
    stoppable.stop = &stop;
    CSekuroDoc doc(stoppable);
    stop = false;
    ASSERT_TRUE(doc.OnOpenDocument(portfolio));
    size_t quotations = 0;
    for (const ItemId item : doc.GetItemIds()) quotations += doc.GetQuotationListCopy(item).size();
    EXPECT_EQ(quotations, 28u);
    stop = true;
    EXPECT_FALSE(doc.FileExportQuotations(m_dir.File("depot.csv")));
    EXPECT_FALSE(tw::test::FileExists(m_dir.File("depot.csv")));
    EXPECT_TRUE(notifier.messages.empty());
}

// An update of hundreds of items holds a few threads, not one for each: under a limit of tasks or of address
// space that a thread for every item would pass, the program does not end half way and every item is updated,
// at most five pages at once.
TEST_F(CommandLineModes, AnUpdateOfManyItemsEndsWellUnderALimitOfTasksOrAddressSpace) {
    TestHttpServer server;
    TestResponse slow = TestResponse::Ok("Price: 2,50");
    slow.delay = std::chrono::milliseconds(20);
    constexpr int kItems = 300;
    for (int i = 0; i < kItems; ++i) {
        const std::string target = "/p" + std::to_string(i);
        server.SetResponse(target, slow);
        AddItem("Item " + std::to_string(i), "", server.Url(target));
    }
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const std::string saved = tw::test::ReadFileText(portfolio);

    struct Case {
        const char* what;
        tw::test::ToolStart start;
    };
    const Case cases[] = {
        {"4 GB of address space", {.addressSpaceLimit = rlim_t{4} << 30}},
        {"64 tasks", {.processLimit = 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tw::test::WriteFileText(portfolio, saved);
        tw::test::ToolStart start = c.start;
        if (start.processLimit != RLIM_INFINITY && (start.user = GiveScratchToAUserOfItsOwn()) == 0) {
            std::cout << "[ NOTE     ] " << c.what << ": not tried, the test cannot run the program as a user of its own\n";
            continue;
        }
        const tw::test::ToolResult r = Start({"-u", portfolio}, start)->Wait();
        ASSERT_EQ(r.exitCode, 0) << r.output << LogText();
        const auto closes = ClosesInFile(portfolio);
        EXPECT_EQ(std::count(closes.begin(), closes.end(), std::vector<double>{2.5}), kItems) << LogText();
        EXPECT_LE(server.MaxInFlight(), 5);
    }
}

// Where no thread can be started at all, every item ends with the cause in the log, and the program ends normally
// with the portfolio as it was.
TEST_F(CommandLineModes, AnUpdateThatCanStartNoThreadSaysWhyForEveryItem) {
    TestHttpServer server;
    server.SetResponse("/a", TestResponse::Ok("Price: 2,50"));
    AddItem("A", "", server.Url("/a"));
    AddItem("B", "", server.Url("/a?b"));
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    const std::string saved = tw::test::ReadFileText(portfolio);
    tw::Registry().SetDword(tw::RegPath::Root().Child("Debug"), "LogToFile", 1);
    const uid_t user = GiveScratchToAUserOfItsOwn();
    if (user == 0) GTEST_SKIP() << "the test cannot run the program as a user of its own";

    const tw::test::ToolResult r = Start({"-u", portfolio}, {.processLimit = 1, .user = user})->Wait();
    EXPECT_EQ(r.exitCode, 0) << r.output << LogText();
    const std::string log = LogText();
    const std::string said = "Could not start the download (Resource temporarily unavailable)!";
    std::size_t times = 0;
    for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++times;
    EXPECT_EQ(times, 2u) << log;
    EXPECT_EQ(tw::test::ReadFileText(portfolio), saved);
    EXPECT_EQ(server.Requests().size(), 0u);
}

// A run short of descriptors (ulimit -n 24, with 40 pages fetched at once) keeps its folder and the folder's lock: a
// program started meanwhile removes none of its pages, every item has its quotation or fails for the cause the
// system gave, and no folder stays after it.
TEST_F(CommandLineModes, ARunShortOfDescriptorsKeepsItsFolderWhileAnotherStarts) {
    constexpr std::size_t kItems = 40;
    TestHttpServer server;
    for (std::size_t i = 0; i < kItems; ++i) {
        const std::string target = "/p" + std::to_string(i);
        server.SetResponse(target, HeldHalfway("held"));
        AddItem("Item " + std::to_string(i), "", server.Url(target));
    }
    const std::string portfolio = m_dir.File("depot.tkw");
    ASSERT_TRUE(Doc().OnSaveDocument(portfolio));
    Doc().DeleteContents();
    const ItemId id = AddItem("Exported", "EX", "");
    Doc().AddQuotation(id, CKurs(tw::DateTime(2016, 3, 1, 17, 35, 0), 12.5), false, false);
    ASSERT_TRUE(Doc().OnSaveDocument(m_dir.File("exported.tkw")));
    tw::Registry().SetDword(tw::RegPath::Root().Child("GeneralOptions"), "NumberDownloads", kItems);

    const auto failures = [&] {
        std::vector<std::string> lines;
        std::istringstream log(LogText());
        for (std::string line; std::getline(log, line);)
            if (line.find("|ERROR") != std::string::npos) lines.push_back(line);
        return lines;
    };
    const auto program = Start({"-u", portfolio}, {.openFileLimit = 24});
    // Every item either has its page, held halfway, or has failed.
    ASSERT_TRUE(Await([&] { return TemporaryFiles().size() + failures().size() == kItems; }))
        << TemporaryFiles().size() << " pages, " << failures().size() << " failures";
    const std::size_t pages = TemporaryFiles().size();
    const std::string home = m_dir.File("second");  // a log of its own
    const auto exported = Run({"-e", m_dir.File("exported.tkw")},
                              {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_STATE_HOME=" + home + "/state"});
    EXPECT_EQ(exported.exitCode, 0) << exported.output;
    EXPECT_EQ(TemporaryFiles().size(), pages) << "the second start removed pages of the first";
    server.OpenGate("held");
    program->Wait();

    const std::string log = LogText();
    std::size_t extracted = 0;
    for (std::size_t at = 0; (at = log.find("extracted successfully", at)) != std::string::npos; ++at) ++extracted;
    EXPECT_GT(pages, 0u);
    EXPECT_EQ(extracted + failures().size(), kItems);
    for (const std::string& line : failures()) EXPECT_NE(line.find("Too many open files"), std::string::npos) << line;
    EXPECT_EQ(ScratchFolder::Entries(UserTempFolder()), std::vector<std::string>());
    for (const std::string& name : ScratchFolder::Entries(m_dir.Path()))
        EXPECT_FALSE(name.starts_with(std::filesystem::path(UserTempFolder()).filename().string() + "-")) << name;
}
