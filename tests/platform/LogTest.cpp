/*
 * Tests the Log singleton and its appenders: pattern expansion, level texts and syslog priorities,
 * module names from source paths, message truncation, formatting only when some appender wants the
 * level, startup configuration of file and system-log output, log file creation and concurrent
 * writes. CapturingSink records what would reach the system log in a SyslogCapture the test keeps,
 * and MemoryAppender keeps formatted lines in a shared Store. LogTest destroys the singleton
 * before and after each test and sets the source name that %s prints, so no appender or name
 * carries over between tests.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <printf.h>
#include <regex.h>
#include <sys/stat.h>
#include <syslog.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "platform/Syslog.h"
#include "support/ScratchFolder.h"

namespace {

// Shared through a shared_ptr, so the test can still read it after the sink has been moved into
// the logger; setting failOpen makes Open fail until it is cleared.
struct SyslogCapture {
    std::vector<std::string> idents;
    std::vector<std::pair<int, std::string>> entries;
    bool failOpen = false;
};

class CapturingSink : public tw::SyslogSink {
public:
    explicit CapturingSink(std::shared_ptr<SyslogCapture> capture) : m_capture(std::move(capture)) {}
    // The ident is recorded only on a successful open, so idents lists successful opens only.
    bool Open(const std::string& ident) override {
        if (m_capture->failOpen) return false;
        m_capture->idents.push_back(ident);
        return true;
    }
    void Close() override {}
    bool Report(int priority, const std::string& text) override {
        m_capture->entries.emplace_back(priority, text);
        return true;
    }

private:
    std::shared_ptr<SyslogCapture> m_capture;
};

// Keeps the formatted entries; counts every hand-over, also those below its threshold.
class MemoryAppender : public CLogAppender {
public:
    struct Store {
        std::vector<std::string> lines;
        int appendCalls = 0;
    };
    MemoryAppender(int threshold, std::string pattern, std::shared_ptr<Store> store)
        : CLogAppender(threshold, std::move(pattern)), m_store(std::move(store)) {}
    // The count comes before the threshold check, so appendCalls shows whether the logger handed
    // an entry over at all, whether or not this appender kept it.
    bool Append(int level, std::string_view module, std::string_view message) override {
        ++m_store->appendCalls;
        if (level < m_threshold) return true;
        std::string line;
        Format(level, module, message, line);
        m_store->lines.push_back(line);
        return true;
    }

private:
    std::shared_ptr<Store> m_store;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whole-text match with a POSIX extended expression; the groups go to `groups` when given.
bool FullMatch(const std::string& text, const std::string& expression, std::vector<std::string>* groups = nullptr) {
    regex_t re;
    // The expression is anchored at both ends, so a partial match fails; an expression that does
    // not compile is reported as a test failure.
    if (regcomp(&re, ("^" + expression + "$").c_str(), REG_EXTENDED) != 0) {
        ADD_FAILURE() << "bad expression " << expression;
        return false;
    }
    // Four slots hold the whole match and up to three groups; unused slots have rm_so of -1 and
    // are skipped, so groups[1] is the first parenthesised group.
    regmatch_t match[4];
    const bool ok = regexec(&re, text.c_str(), 4, match, 0) == 0;
    regfree(&re);
    if (ok && groups != nullptr) {
        groups->clear();
        for (const regmatch_t& m : match)
            if (m.rm_so >= 0) groups->push_back(text.substr(m.rm_so, m.rm_eo - m.rm_so));
    }
    return ok;
}

// Date and time with milliseconds, the shapes the %d and %t tokens are expected to print.
const std::string kDate = "[0-9]{4}-[0-9]{2}-[0-9]{2}";
const std::string kTime = "[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{3}";

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Destroy();
        Log::SetSourceName("Tickwise");
    }
    void TearDown() override { Log::Destroy(); }

    std::shared_ptr<MemoryAppender::Store> AddMemory(int threshold, const std::string& pattern) {
        auto store = std::make_shared<MemoryAppender::Store>();
        EXPECT_TRUE(Log::Instance().AddAppender(std::make_unique<MemoryAppender>(threshold, pattern, store)));
        return store;
    }
};

TEST_F(LogTest, PatternsExpandTheFirstOccurrenceOfEachToken) {
    struct Case {
        const char* pattern;
        int level;
        const char* module;
        const char* message;
        std::string expected;  // regular expression
    };
    // In the first case level 400 prints as "ERROR  ", padded to seven characters, and the module
    // path is cut to its base name; in the "[%m] %l" case the module is literally "m", and level
    // 250 has no text of its own, so %e gives UNKNOWN.
    const Case cases[] = {
        {"%d %t|%e|%s|%m|%l", 400, "/home/dev/src/model/SekuroDoc.cpp", "Loading failed",
         kDate + " " + kTime + "[|]ERROR  [|]Tickwise[|]SekuroDoc[|]Loading failed"},
        {"%e|%m|%l", 200, "C:\\work\\src\\shell\\SekuroApp.cpp", "Start", "INFO   [|]SekuroApp[|]Start"},
        // The message goes in last: tokens inside it stay literal.
        {"%e|%l", 100, "m", "100%d %l %s %t", "DEBUG  [|]100%d %l %s %t"},
        // Only the first occurrence of a token is replaced; a missing token is skipped.
        {"%d|%d", 200, "m", "x", kDate + "[|]%d"},
        {"[%m] %l", 250, "m", "x", "[[]m] x"},
        {"%e", 250, "m", "x", "UNKNOWN"},
    };
    // Destroying inside the loop gives each pattern a logger with just this one appender.
    for (const Case& c : cases) {
        Log::Destroy();
        auto store = AddMemory(100, c.pattern);
        // The message goes through "%s", so percent signs inside it are never read as conversions.
        Log::Write(c.level, c.module, "%s", c.message);
        ASSERT_EQ(store->lines.size(), 1u) << c.pattern;
        EXPECT_TRUE(FullMatch(store->lines[0], c.expected))
            << c.pattern << " gave " << store->lines[0];
    }
}

TEST_F(LogTest, LevelTextsAndSyslogPriorities) {
    struct Case {
        int level;
        const char* text;
        int priority;
    };
    // Levels outside the five known values read as UNKNOWN and map to LOG_INFO; DEBUG also maps to
    // LOG_INFO, and FATAL shares LOG_ERR with ERROR.
    const Case cases[] = {{100, "DEBUG  ", LOG_INFO},   {200, "INFO   ", LOG_INFO}, {300, "WARNING", LOG_WARNING},
                          {400, "ERROR  ", LOG_ERR},    {500, "FATAL  ", LOG_ERR},  {250, "UNKNOWN", LOG_INFO},
                          {0, "UNKNOWN", LOG_INFO},     {-1, "UNKNOWN", LOG_INFO}};
    for (const Case& c : cases) {
        EXPECT_STREQ(LogLevelText(c.level), c.text) << c.level;
        EXPECT_EQ(CEventLogAppender::PriorityOf(c.level), c.priority) << c.level;
    }
}

TEST_F(LogTest, ModuleIsTheBaseNameWithoutExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/dev/tickwise/src/model/SekuroDoc.cpp", "SekuroDoc"},
        {"C:\\src\\retrieval\\download.cpp", "download"},
        {"src/shell\\mixed/Options.h", "Options"},
        {"Plain", "Plain"},
        {"dir.d/NoExtension", "NoExtension"},
        {"", ""},
    };
    // Both slash kinds separate directories, and a dot inside a directory part, as in "dir.d", is
    // not taken as an extension.
    for (const auto& [path, module] : cases) EXPECT_EQ(Log::ModuleName(path), module) << path;

    auto store = AddMemory(100, "%m");
    // LOG_WRITE passes this file's own path, so the module comes out as the test source's base
    // name.
    LOG_WRITE(200, "x");
    ASSERT_EQ(store->lines.size(), 1u);
    EXPECT_EQ(store->lines[0], "LogTest");
}

// Messages of up to 1023 characters pass unchanged; longer ones are cut to exactly 1023, so 1024
// or 5000 x's both give 1023.
TEST_F(LogTest, MessagesAreCutAt1023Characters) {
    auto store = AddMemory(100, "%l");
    for (const std::size_t length : {std::size_t{1022}, std::size_t{1023}, std::size_t{1024}, std::size_t{5000}}) {
        store->lines.clear();
        const std::string message(length, 'x');
        Log::Write(200, "m", "%s", message.c_str());
        ASSERT_EQ(store->lines.size(), 1u);
        EXPECT_EQ(store->lines[0].size(), std::min<std::size_t>(length, 1023)) << length;
    }
}

// A conversion of our own makes the formatting itself visible.
std::atomic<int> g_conversions{0};

// A printf conversion that counts each call and prints "counted", returning its 7 characters as
// the count written.
int PrintCounted(FILE* stream, const printf_info*, const void* const*) {
    ++g_conversions;
    return std::fputs("counted", stream) < 0 ? -1 : 7;
}

// Declares that %W takes one pointer argument, so the variadic arguments are read with the right
// size.
int CountedArgInfo(const printf_info*, size_t n, int* argtypes, int* size) {
    if (n > 0) {
        argtypes[0] = PA_POINTER;
        size[0] = sizeof(void*);
    }
    return 1;
}

TEST_F(LogTest, NothingIsFormattedBelowEveryThreshold) {
    // register_printf_specifier is a glibc extension; after it, %W runs PrintCounted whenever a
    // message is actually formatted.
    ASSERT_EQ(register_printf_specifier('W', PrintCounted, CountedArgInfo), 0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    int dummy = 0;
    Log::Write(500, "m", "%W", &dummy);  // no logger yet
    auto low = AddMemory(400, "%l");
    auto high = AddMemory(500, "%l");
    Log::Write(300, "m", "%W", &dummy);
    // Level 300 is below both thresholds, 400 and 500, so neither formatting nor any Append call
    // happens.
    EXPECT_EQ(g_conversions.load(), 0);
    EXPECT_EQ(low->appendCalls, 0);

    // At 400 the message is formatted once even though two appenders are registered; the 500
    // appender keeps nothing.
    Log::Write(400, "m", "%W", &dummy);
    EXPECT_EQ(g_conversions.load(), 1);
    EXPECT_EQ(low->lines, std::vector<std::string>{"counted"});
    EXPECT_TRUE(high->lines.empty());

    // With every appender removed, even level 500 is not formatted.
    Log::Instance().RemoveAllAppenders();
    Log::Write(500, "m", "%W", &dummy);
#pragma GCC diagnostic pop
    EXPECT_EQ(g_conversions.load(), 1);
}

TEST_F(LogTest, EventLogTakesErrorsUnderTheProgramName) {
    tw::test::ScratchFolder dir;
    auto capture = std::make_shared<SyslogCapture>();
    // The Documents folder does not exist yet, so it must be created before the log file can be
    // opened there; the returned path is where the file went.
    LogStartupSettings settings;
    settings.logToFile = 1;
    settings.documentsFolder = dir / "home/Documents";  // does not exist yet
    settings.desktopFolder = dir / "home/Desktop";
    settings.buildDate = "Dec 14 2026";
    settings.buildTime = "09:00:00";
    settings.module = "/src/shell/SekuroApp.cpp";
    // The capture stays reachable through the shared pointer after the sink is moved into the
    // settings.
    settings.syslogSink = std::make_unique<CapturingSink>(capture);
    const std::string path = ConfigureStartupLogging(std::move(settings));
    EXPECT_EQ(path, dir / "home/Documents/TKW_log.txt");

    Log::Write(200, "/src/model/SekuroDoc.cpp", "Loaded %d items", 3);
    // The argument contains a percent sign, and both expected outputs show it printed literally.
    Log::Write(400, "/src/model/SekuroDoc.cpp", "Cannot open %s", "a 100% file");

    // Startup logging sends only the 400 entry to the sink, not the 200 one, and the sink's text
    // has only level, module and message, without date or source name.
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->entries[0].first, LOG_ERR);
    EXPECT_EQ(capture->entries[0].second, "ERROR  |SekuroDoc|Cannot open a 100% file");
    // The sink was opened once, under the source name set in SetUp.
    EXPECT_EQ(capture->idents, std::vector<std::string>{"Tickwise"});

    const auto lines = Lines(tw::test::ReadFileText(path));
    const std::string prefix = kDate + " " + kTime + "[|]";
    // Two startup lines come before the test's own: a DEBUG line naming the log path and an INFO
    // line with the build date and time from the settings, both with the module taken from
    // settings.module.
    const std::string expected[] = {
        prefix + "DEBUG  [|]Tickwise[|]SekuroApp[|]Writing log file to .*/home/Documents/TKW_log[.]txt",
        prefix + "INFO   [|]Tickwise[|]SekuroApp[|]Starting application, Release: Dec 14 2026 09:00:00",
        prefix + "INFO   [|]Tickwise[|]SekuroDoc[|]Loaded 3 items",
        prefix + "ERROR  [|]Tickwise[|]SekuroDoc[|]Cannot open a 100% file",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(FullMatch(lines[i], expected[i])) << lines[i];
}

TEST_F(LogTest, FileLoggingFlagsGiveAtMostOneFile) {
    struct Case {
        uint32_t logToFile;
        uint32_t betaLogToFile;
        bool file;
    };
    // Each flag counts as on when non-zero, 7 included; with both set, still only one file is
    // written, so "once" appears on exactly one line.
    for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 7, true}, Case{1, 1, true}}) {
        Log::Destroy();
        tw::test::ScratchFolder dir;
        LogStartupSettings settings;
        settings.logToFile = c.logToFile;
        settings.betaLogToFile = c.betaLogToFile;
        settings.documentsFolder = dir / "Documents";
        settings.syslogSink = std::make_unique<CapturingSink>(std::make_shared<SyslogCapture>());
        const std::string path = ConfigureStartupLogging(std::move(settings));
        SCOPED_TRACE(testing::Message() << c.logToFile << "/" << c.betaLogToFile);
        if (!c.file) {
            EXPECT_EQ(path, "");
            continue;
        }
        Log::Write(200, "m", "once");
        const auto lines = Lines(tw::test::ReadFileText(path));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("|once"); }),
                  1);
    }
}

TEST_F(LogTest, LogFileFallsBackToTheDesktop) {
    tw::test::ScratchFolder dir;
    LogStartupSettings settings;
    settings.logToFile = 1;
    tw::test::WriteFileText(dir / "plainfile", "");
    // A regular file sits where a directory is needed, so creating Documents fails and the desktop
    // folder is used; its trailing slash does not double in the returned path.
    settings.documentsFolder = dir / "plainfile/Documents";  // cannot be created
    settings.desktopFolder = dir / "Desktop/";
    settings.syslogSink = std::make_unique<CapturingSink>(std::make_shared<SyslogCapture>());
    EXPECT_EQ(ConfigureStartupLogging(std::move(settings)), dir / "Desktop/TKW_log.txt");
}

TEST_F(LogTest, EachStartBeginsAFreshPrivateFile) {
    tw::test::ScratchFolder dir;
    const std::string path = dir / "TKW_log.txt";
    // A leftover file with mode 0644: opening the appender must truncate it and narrow the mode to
    // 0600.
    tw::test::WriteFileText(path, "left over from an older run\n");
    ::chmod(path.c_str(), 0644);
    // Each run opens a new CFileLogAppender on the same path, and only the second run's line
    // remains, so the file is truncated at open rather than appended to.
    for (const char* run : {"first run", "second run"}) {
        Log::Destroy();
        ASSERT_TRUE(Log::Instance().AddAppender(std::make_unique<CFileLogAppender>(100, path, "%l")));
        Log::Write(200, "m", "%s", run);
    }
    EXPECT_EQ(tw::test::ReadFileText(path), "second run\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file that cannot be created loses its entries quietly.
    Log::Destroy();
    // The missing directory is not created by the appender, so the open fails and Write reports
    // false for the lost entry.
    auto broken = std::make_unique<CFileLogAppender>(100, dir / "missing/TKW_log.txt", "%l");
    EXPECT_FALSE(broken->IsOpen());
    ASSERT_TRUE(Log::Instance().AddAppender(std::move(broken)));
    EXPECT_FALSE(Log::Write(200, "m", "lost"));
}

TEST_F(LogTest, EventLogOpensAtTheFirstEntryAndRetriesAfterAFailure) {
    auto capture = std::make_shared<SyslogCapture>();
    capture->failOpen = true;
    Log::SetSourceName("Tickwise");
    ASSERT_TRUE(Log::Instance().AddAppender(
        std::make_unique<CEventLogAppender>(400, "%e|%m|%l", std::make_unique<CapturingSink>(capture))));
    Log::SetSourceName("renamed later");  // the appender keeps the name it was added with

    // Below the threshold of 400 nothing is sent, so Write succeeds without opening the sink.
    EXPECT_TRUE(Log::Write(200, "m", "below the threshold"));
    // The first entry at the threshold tries to open the sink and fails, losing the entry; the
    // next entry tries the open again and succeeds.
    EXPECT_FALSE(Log::Write(400, "m", "lost"));
    capture->failOpen = false;
    EXPECT_TRUE(Log::Write(500, "m", "kept"));
    // Only the successful open is recorded, under the name the appender was given when added, not
    // the later one.
    EXPECT_EQ(capture->idents, std::vector<std::string>{"Tickwise"});
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->entries[0].second, "FATAL  |m|kept");
}

TEST_F(LogTest, ConcurrentWritesGiveWholeLines) {
    tw::test::ScratchFolder dir;
    const std::string path = dir / "TKW_log.txt";
    ASSERT_TRUE(Log::Instance().AddAppender(std::make_unique<CFileLogAppender>(100, path, "%d %t|%e|%s|%m|%l")));
    auto memory = AddMemory(100, "%l");  // an appender with state of its own relies on the logger's lock
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    // 600 dots make each line long, so interleaved writes from different threads would show up as
    // lines that fail the full-line match.
    const std::string padding(600, '.');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int n = 0; n < kLines; ++n) Log::Write(200, "/src/Worker.cpp", "thread %d line %d %s", t, n, padding.c_str());
        });
    }
    for (auto& thread : threads) thread.join();

    // Groups 1 and 2 capture the thread and line numbers.
    const std::string line = kDate + " " + kTime + "[|]INFO   [|]Tickwise[|]Worker[|]thread ([0-9]+) line ([0-9]+) [.]{600}";
    std::set<std::pair<int, int>> seen;
    for (const std::string& l : Lines(tw::test::ReadFileText(path))) {
        std::vector<std::string> m;
        ASSERT_TRUE(FullMatch(l, line, &m)) << l.substr(0, 80);
        // Each (thread, line) pair must appear once: no line lost, doubled or merged with another.
        EXPECT_TRUE(seen.emplace(std::stoi(m[1]), std::stoi(m[2])).second);
    }
    // 8 threads times 200 lines gives 1600 distinct lines, both in the file and in memory.
    EXPECT_EQ(seen.size(), std::size_t{kThreads * kLines});
    EXPECT_EQ(memory->lines.size(), std::size_t{kThreads * kLines});
}

}  // namespace
