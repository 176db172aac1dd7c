// The search helper as the program uses it: only a helper of the program's own build is believed, and every
// reply is checked against its request; a helper that breaks off, dies or is stopped never costs a search more
// than one new helper; a search ends when its budget ends, at every stage and on every page size; and helpers
// and their memory do not outlast the searches by more than a moment.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/Kurs.h"
#include "platform/DateTime.h"
#include "platform/Spawn.h"
#include "retrieval/ImportFormat.h"
#include "retrieval/MatchProcess.h"
#include "retrieval/RegExpRule.h"
#include "support/CompiledRule.h"
#include "support/ExtractionScratch.h"
#include "support/ProcessMemory.h"
#include "support/RegExpClock.h"
#include "support/Waits.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kOwnHelpers = TW_BINARY_DIR "/src";

using tw::test::Rule;

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool Idle(pid_t pid) {
    const std::vector<pid_t> idle = MatchProcess::IdleHelpersForTesting();
    return std::find(idle.begin(), idle.end(), pid) != idle.end();
}

// Puts a program in the helper's place while it lives: the stand-in in one of its modes, or a script.
class HelperInPlace {
public:
    explicit HelperInPlace(const std::string& standInMode) {
        Install("#!/bin/sh\nexec '" TW_STANDIN_HELPER "' " + standInMode + " '" + m_dir.Path("pids").string() +
                "' '" + kOwnHelpers + "/tw-match'\n");
    }
    HelperInPlace(const std::string& script, bool) { Install(script); }
    ~HelperInPlace() { tw::SetHelperProgramFolder(kOwnHelpers); }
    HelperInPlace(const HelperInPlace&) = delete;
    HelperInPlace& operator=(const HelperInPlace&) = delete;

    // The stand-ins started so far, in their order.
    std::vector<pid_t> Pids() const {
        std::vector<pid_t> pids;
        std::ifstream in(m_dir.Path("pids"));
        for (int pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    }

private:
    void Install(const std::string& script) {
        const auto path = m_dir.Write("tw-match", script);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        tw::SetHelperProgramFolder(m_dir.Path(""));
    }
    ExtractionScratch m_dir;
};

// A budget that ends at `due`: by Stop (code kCancelled) or by its allowance (kTimedOut).
RegExpBudget EndingAt(int code, Clock::time_point due) {
    using std::chrono::milliseconds;
    if (code == RegExpRule::kTimedOut) return RegExpBudget(std::chrono::ceil<milliseconds>(due - Clock::now()));
    return RegExpBudget(60s, [due] { return Clock::now() >= due; });
}

// Waits up to `bound` until process `pid` is gone: ended and collected.
bool GoneWithin(pid_t pid, std::chrono::milliseconds bound) {
    const Clock::time_point until = Clock::now() + bound;
    while (!Gone(pid) && Clock::now() < until) std::this_thread::sleep_for(10ms);
    return Gone(pid);
}

// The bytes process `pid` has read so far, from any descriptor.
long long BytesRead(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("rchar:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}

// A debugger on a process, as one holds it from a terminal: it has seized the process and does not wait for
// it, so that the process, once killed, cannot be collected by its parent until the debugger lets it go. One that
// watches for the process's exit (PTRACE_O_TRACEEXIT) holds it in the midst of ending, before it has ended.
class Debugger {
public:
    Debugger(pid_t pid, int options) {
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            void* const watching = reinterpret_cast<void*>(static_cast<long>(options));
            const char attached = ::ptrace(PTRACE_SEIZE, pid, nullptr, watching) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t said = ::write(ready[1], &attached, 1);
            ::alarm(20);  // lets go by itself where the program waits for what it holds
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char attached = 'n';
        m_attached = m_pid > 0 && ::read(ready[0], &attached, 1) == 1 && attached == 'y';
        ::close(ready[0]);
    }
    ~Debugger() { LetGo(); }
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    bool Attached() const { return m_attached; }
    void LetGo() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_attached = false;
};

// Ends the stand-ins in a helper's place once `bound` has passed, unless it is let go first: a search that would
// wait for them for ever fails instead of hanging.
class EndsAfter {
public:
    EndsAfter(const HelperInPlace& helper, std::chrono::milliseconds bound)
        : m_watch([this, &helper, bound] {
              std::unique_lock lock(m_mutex);
              if (m_letGo.wait_for(lock, bound, [this] { return m_over; })) return;
              for (const pid_t pid : helper.Pids()) ::kill(pid, SIGKILL);
          }) {}
    ~EndsAfter() {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_letGo.notify_all();
        m_watch.join();
    }
    EndsAfter(const EndsAfter&) = delete;
    EndsAfter& operator=(const EndsAfter&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_letGo;
    bool m_over = false;
    std::thread m_watch;
};

// While it lives, the first time a search's look for its helper's words finds none, the stand-in in `helper`'s
// place (mode last-words) is told to answer, and the search goes on only once it has ended.
class LastWordsAtAQuietMoment {
public:
    explicit LastWordsAtAQuietMoment(const HelperInPlace& helper) {
        s_helper = &helper;
        said = false;
        MatchProcess::SetMomentHookForTesting(&At);
    }
    ~LastWordsAtAQuietMoment() {
        MatchProcess::SetMomentHookForTesting(nullptr);
        s_helper = nullptr;
    }
    LastWordsAtAQuietMoment(const LastWordsAtAQuietMoment&) = delete;
    LastWordsAtAQuietMoment& operator=(const LastWordsAtAQuietMoment&) = delete;

    static inline bool said = false;

private:
    static void At(MatchProcess::Moment moment) {
        if (moment != MatchProcess::Moment::kHelperQuiet || said) return;
        const std::vector<pid_t> pids = s_helper->Pids();
        if (pids.empty()) return;
        // Its end, seen before it is collected.
        const int end = static_cast<int>(::syscall(SYS_pidfd_open, pids[0], 0));
        ASSERT_GE(end, 0);
        ::kill(pids[0], SIGUSR1);
        pollfd wait{end, POLLIN, 0};
        EXPECT_EQ(::poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(tw::test::kBound).count())), 1);
        ::close(end);
        said = true;
    }
    static inline const HelperInPlace* s_helper = nullptr;
};

struct ListImport {
    bool ok = false;
    std::string error;
    std::vector<std::unique_ptr<CKurs>> list;
};

ListImport ImportList(const std::string& text, const RegExpBudget& budget = RegExpBudget(),
                      std::string format = "[&quotation_close]\n") {
    ListImport r;
    RegExpGroups groups;
    BuildImportFormatRegExp(format, groups, ".", "");
    int status = 0;
    r.ok = ImportQuotationsRegExpText(text, r.list, format, groups, false, false, false, "", ".", status, r.error,
                                      tw::DateTime(2026, 12, 1, 9, 0, 0), budget);
    return r;
}

std::vector<double> Closes(const ListImport& r) {
    std::vector<double> closes;
    for (const auto& k : r.list) closes.push_back(k->m_dClose);
    return closes;
}

// A helper of another build, one that cannot serve, and one whose replies do not fit their request (too few or
// too many groups for its code, a subject beyond the page, groups outside their subject or backwards, a first
// line that claims the page's end, a code that is none of the library's) gives the program no match and no
// quotation; neither does one that hangs up and lives on, or ends on the request. Each search ends at once with
// what happened, not at its allowance, and the stand-in is ended and collected, never kept for the next search.
// Nor does a reply with more groups than a match has, with the whole match or its highest group unset, or with its
// subject or a group's end elsewhere in the page than the search or the line before allows (a line at the page's
// end included). One that cannot serve says so, also where it goes before a long rule is sent whole; one that
// closes its connection or is stopped is reported as such, not by the kill that ends it then.
TEST(SearchHelper, OnlyTheProgramsOwnHelperIsBelievedAndNoneStaysBehind) {
    struct Case {
        const char* mode;
        bool list;  // asked for a quotation list rather than one match
        const char* says;
        bool longRule = false;  // longer than the socket holds
    };
    const Case cases[] = {
        {"other-build", false, "is of another build than the program; start the program again!"},
        {"other-build", true, "is of another build than the program; start the program again!"},
        {"cannot-serve", false, "could not start (Resource temporarily unavailable)"},
        {"cannot-serve", false, "could not start (Resource temporarily unavailable)", true},
        {"pairs-missing", false, "gave an answer that does not fit the search"},
        {"pairs-many", false, "gave an answer that does not fit the search"},
        {"pairs-fewer", false, "gave an answer that does not fit the search"},
        {"groups-over", false, "gave an answer that does not fit the search"},
        {"base-off", false, "gave an answer that does not fit the search"},
        {"whole-unset", false, "gave an answer that does not fit the search"},
        {"highest-unset", false, "gave an answer that does not fit the search"},
        {"offsets-beyond", false, "gave an answer that does not fit the search"},
        {"offsets-backwards", false, "gave an answer that does not fit the search"},
        {"offsets-huge", false, "gave an answer that does not fit the search"},
        {"offsets-huge", true, "gave an answer that does not fit the search"},
        {"stop-code", false, "gave an answer that does not fit the search"},
        {"base-beyond", true, "gave an answer that does not fit the search"},
        {"next-base-off", true, "gave an answer that does not fit the search"},
        {"line-end-past", true, "gave an answer that does not fit the search"},
        {"line-at-end", true, "gave an answer that does not fit the search"},
        {"end-first", true, "gave an answer that does not fit the search"},
        {"end-first", false, "gave an answer that does not fit the search"},
        {"hang-up", false, "closed its connection before it answered!"},
        {"stopped", false, "' did not answer!"},
        {"read-exit", false, "ended before it answered (exit code 0)"},
        {"read-exit", true, "ended before it answered (exit code 0)"},
    };
    const std::string page = "Kurs 12\n13\n14\n";
    const auto rule = Rule("Kurs ([0-9]+)");
    const auto longRule = Rule("(?#" + std::string(4u << 20, 'x') + ")Kurs ([0-9]+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.list ? " on a list" : "") + (c.longRule ? " with a long rule" : ""));
        const HelperInPlace standIn(c.mode);
        const Clock::time_point start = Clock::now();
        const RegExpBudget budget(60s);
        if (c.list) {
            const ListImport r = ImportList(page, budget);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(Closes(r), std::vector<double>{});
            EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        } else {
            RegExpRule& asked = c.longRule ? *longRule : *rule;
            EXPECT_EQ(asked.Match(page, budget), RegExpRule::kSearchFailed);
            EXPECT_FALSE(asked.IsSet(0));
            EXPECT_EQ(asked.StopText(RegExpRule::kSearchFailed, budget).rfind("RegExp search failed: ", 0), 0u);
            EXPECT_NE(asked.Failure().find(c.says), std::string::npos) << asked.Failure();
        }
        EXPECT_LT(Clock::now() - start, tw::test::kStoppedSearchBound) << "at once, not at the allowance";
        const std::vector<pid_t> pids = standIn.Pids();
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_TRUE(GoneWithin(pids[0], tw::test::kBound)) << "ended and collected";
        EXPECT_FALSE(Idle(pids[0]));
    }
    // One that never answers holds the search no longer than its budget, and goes with it.
    const HelperInPlace silent("silent");
    const Clock::time_point due = Clock::now() + 200ms;
    EXPECT_EQ(rule->Match(page, RegExpBudget(200ms)), RegExpRule::kTimedOut);
    EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
    ASSERT_EQ(silent.Pids().size(), 1u);
    EXPECT_TRUE(GoneWithin(silent.Pids()[0], tw::test::kBound));
}

// A helper that never says its first words, or stops in the midst of a reply, or sends a reply slower than it
// can be read in the allowance, is not matching: the search says that the helper did not answer rather than that
// the rule needs too much backtracking, once the allowance has ended, and the stand-in goes.
TEST(SearchHelper, AHelperThatDoesNotAnswerIsNotTakenForABacktrackingRule) {
    struct Case {
        const char* mode;
        bool list;
        std::chrono::milliseconds allowance;
    };
    const Case cases[] = {
        {"mute", false, 600ms},  // a helper says its first words within half a second of its start
        {"half-reply", false, 200ms},
        {"half-reply", true, 200ms},
        {"dribble", false, 200ms},
    };
    const std::string page = "Kurs 12\n13\n14\n";
    const auto rule = Rule("Kurs ([0-9]+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.list ? " on a list" : ""));
        const HelperInPlace standIn(c.mode);
        const RegExpBudget budget(c.allowance);
        const Clock::time_point due = Clock::now() + c.allowance;
        std::string says;
        if (c.list) {
            const ListImport r = ImportList(page, budget);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.list.empty());
            says = r.error;
        } else {
            EXPECT_EQ(rule->Match(page, budget), RegExpRule::kSearchFailed);
            EXPECT_FALSE(rule->IsSet(0));
            says = rule->Failure();
        }
        EXPECT_TRUE(says.starts_with("RegExp search failed: the search helper program '") &&
                    says.ends_with("' did not answer!"))
            << says;
        EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
        const std::vector<pid_t> pids = standIn.Pids();
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_TRUE(GoneWithin(pids[0], tw::test::kBound));
    }
}

// The real helper, with its words arriving one byte at a time: every reply split at every byte reads as the
// whole, for a single match and for the lines of a list.
TEST(SearchHelper, RepliesSplitAtAnyByteReadAsWhole) {
    const std::string list = "1.5\n2.5\n3.5\nend";
    const auto rule = Rule("Kurs ([0-9]+)");
    const std::vector<double> closes = Closes(ImportList(list));
    ASSERT_EQ(closes, (std::vector<double>{1.5, 2.5, 3.5}));
    const HelperInPlace bytewise("bytewise");
    EXPECT_EQ(rule->Match("xx Kurs 12"), 2);
    EXPECT_EQ(rule->Start(1), 8u);
    EXPECT_EQ(rule->End(1), 10u);
    EXPECT_EQ(Closes(ImportList(list)), closes);
    EXPECT_EQ(bytewise.Pids().size(), 1u) << "one helper served both";
}

// A search that cannot be made says why, and the program goes on: a rule longer than the helper reads, and a page
// larger than the file size limit the program runs under (shared memory counts as a file; past the limit the
// system would end the program).
TEST(SearchHelper, ASearchThatCannotBeMadeSaysWhyAndTheNextGoesOn) {
    const auto quick = Rule("Kurs ([0-9]+)");
    {
        const auto huge = Rule("(?#" + std::string(match_protocol::kMostPatternBytes, 'x') + ")Kurs");
        ASSERT_NE(huge, nullptr);
        EXPECT_EQ(huge->Match("Kurs 1"), RegExpRule::kSearchFailed);
        EXPECT_EQ(huge->Failure(), "RegExp search failed: the rule of 67108872 bytes is longer than the search "
                                   "helper reads (67108864 bytes)!");
    }
    {
        MatchProcess::EndIdleForTesting();
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{500 << 10, limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int rc = quick->Match(std::string(1 << 20, 'x') + "Kurs 1");
        ::setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_EQ(rc, RegExpRule::kSearchFailed);
        EXPECT_EQ(quick->Failure(), "RegExp search failed: the page of 1048582 bytes is larger than the file size "
                                    "limit of this program (512000 bytes, ulimit -f)!");
    }
    {
        // No descriptor to spare for the page's memory: the lowest free one lies at the limit.
        MatchProcess::EndIdleForTesting();
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        const rlimit none{static_cast<rlim_t>(lowest), limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const int rc = quick->Match("Kurs 1");
        ::setrlimit(RLIMIT_NOFILE, &limit);
        EXPECT_EQ(rc, RegExpRule::kSearchFailed);
        EXPECT_EQ(quick->Failure(), "RegExp search failed: no file could be opened to hand the page to the search "
                                    "helper (Too many open files)!");
    }
    EXPECT_EQ(quick->Match("Kurs 12"), 2);
}

// A match hands back every group up to the nineteenth, on any page, the empty one included; a rule that sets a
// twentieth ends the reading of a list there and leaves nothing unread for the next search on that helper; and a
// budget spent before the search starts stops it.
TEST(SearchHelper, LimitsAndEdgesOfASearch) {
    std::string nineteen;
    std::string letters;
    for (char c = 'a'; c < 'a' + 19; ++c) {
        nineteen += std::string("(") + c + ")";
        letters += c;
    }
    const auto rule = Rule(nineteen);
    ASSERT_EQ(rule->Match("_" + letters), 20);
    EXPECT_EQ(rule->Start(19), 19u);
    EXPECT_EQ(rule->Group("_" + letters, 19), "s");
    EXPECT_EQ(Rule(nineteen + "(t)")->Match(letters + "t"), 0);

    const auto empty = Rule("^$");
    EXPECT_EQ(empty->Match(""), 1);
    EXPECT_EQ(empty->End(0), 0u);
    EXPECT_EQ(empty->Match("x"), PCRE2_ERROR_NOMATCH);

    std::string list;
    for (int i = 0; i < 300; ++i) list += letters + "t1.5\n";  // more replies than one batch, were they sent
    const ListImport twenty = ImportList(list, RegExpBudget(), nineteen + "(t)[&quotation_close]\n");
    EXPECT_FALSE(twenty.ok);
    EXPECT_EQ(twenty.error, "RegExp output vector has space for only 19 captured substrings");
    EXPECT_TRUE(twenty.list.empty());
    EXPECT_EQ(Closes(ImportList("7.5\n8.5\n")), (std::vector<double>{7.5, 8.5}));

    const auto quick = Rule("Kurs ([0-9]+)");
    EXPECT_EQ(quick->Match("Kurs 1", RegExpBudget(0ms)), RegExpRule::kTimedOut);
    EXPECT_EQ(quick->Match("Kurs 1", RegExpBudget(60s, [] { return true; })), RegExpRule::kCancelled);
    EXPECT_FALSE(quick->IsSet(0));
}

// A helper kept idle that has died, or has been stopped, is not asked: the search has a new one at once, and the
// old one is collected. One that ends when it is asked, having served before, is replaced once, and the search
// finds its match; one that ends after it began to answer is not.
TEST(SearchHelper, AnIdleHelperThatDiedOrWasStoppedOrEndsOnTheRequestCostsTheSearchNothing) {
    const auto rule = Rule("Kurs ([0-9]+)");
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(rule->Match("Kurs 12"), 2);
        const pid_t idle = MatchProcess::IdleHelpersForTesting().back();
        ASSERT_GT(idle, 0);
        ASSERT_EQ(::kill(idle, signal), 0);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(rule->Match("Kurs 13", RegExpBudget(60s)), 2);
        EXPECT_LT(Clock::now() - start, tw::test::kStoppedSearchBound);
        EXPECT_TRUE(GoneWithin(idle, tw::test::kBound));
        EXPECT_NE(MatchProcess::IdleHelpersForTesting().back(), idle);
    }
    const HelperInPlace once("once");
    ASSERT_EQ(rule->Match("Kurs 12"), 2);
    EXPECT_EQ(rule->Match("Kurs 345"), 2) << rule->Failure();
    EXPECT_EQ(rule->End(1), 8u);
    const std::vector<pid_t> pids = once.Pids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(GoneWithin(pids[0], tw::test::kBound));
    // One that has begun to answer is not asked again: a new helper's lines would begin anew.
    const HelperInPlace partly("answer-exit");
    ASSERT_EQ(rule->Match("Kurs 12"), 2);
    const ListImport r = ImportList("Kurs 12\n13\n14\n");
    EXPECT_EQ(Closes(r), std::vector<double>{});
    EXPECT_NE(r.error.find("ended before it answered (exit code 0)"), std::string::npos) << r.error;
    EXPECT_EQ(partly.Pids().size(), 1u) << "not replaced";
}

// Budgets that end at their first look once the helper has begun to read the request: Stop, or (as the clock of
// every budget) the allowance.
struct RuleUnderWay {
    static bool Begun() {
        if (BytesRead(helper) <= readBefore) return false;
        if (readAtEnd < 0) readAtEnd = BytesRead(helper) - readBefore;
        return true;
    }
    static RegExpBudget::Clock::time_point Now() { return RegExpBudget::Clock::time_point(Begun() ? 1h : 0h); }
    static inline pid_t helper = -1;
    static inline long long readBefore = 0;
    static inline long long readAtEnd = -1;
};
struct ClockInPlace {
    ClockInPlace() { RegExpBudget::SetClockForTesting(&RuleUnderWay::Now); }
    ~ClockInPlace() { RegExpBudget::SetClockForTesting(nullptr); }
    ClockInPlace(const ClockInPlace&) = delete;
    ClockInPlace& operator=(const ClockInPlace&) = delete;
};

// A search that ends while its rule is still being sent, by Stop or by its allowance, leaves no helper with a part
// of the rule that would read the next request as the rest: the next search finds what one plain match finds.
TEST(SearchHelper, ASearchEndedWhileItsRuleIsSentLeavesNoHelperThatWouldReadTheRest) {
    const auto quick = Rule("Kurs ([0-9]+)");
    // Many times as long as the socket holds, and read slowly: a part of it is sent while the helper reads.
    constexpr std::size_t kRuleBytes = 4u << 20;
    const auto large = Rule("(?#" + std::string(kRuleBytes, 'x') + ")Kurs ([0-9]+)");
    const HelperInPlace slow("slow-read");
    for (const int code : {RegExpRule::kCancelled, RegExpRule::kTimedOut}) {
        SCOPED_TRACE(code == RegExpRule::kCancelled ? "stopped" : "out of time");
        ASSERT_EQ(quick->Match("xx Kurs 12"), 2);
        RuleUnderWay::helper = MatchProcess::IdleHelpersForTesting().back();
        RuleUnderWay::readBefore = BytesRead(RuleUnderWay::helper);
        RuleUnderWay::readAtEnd = -1;
        {
            std::optional<ClockInPlace> clock;
            if (code == RegExpRule::kTimedOut) clock.emplace();
            const RegExpBudget budget =
                code == RegExpRule::kTimedOut ? RegExpBudget() : RegExpBudget(60s, &RuleUnderWay::Begun);
            EXPECT_EQ(large->Match("xx Kurs 12", budget), code);
        }
        EXPECT_GT(RuleUnderWay::readAtEnd, 0);
        EXPECT_LT(RuleUnderWay::readAtEnd, static_cast<long long>(kRuleBytes)) << "ended while the rule was sent";
        // The next search comes at once, as the next item's of an update does, not once the place kept idle has
        // ended by itself.
        const Clock::time_point next = Clock::now();
        EXPECT_EQ(quick->Match("xx Kurs 12", RegExpBudget(10s)), 2) << quick->Failure();
        EXPECT_LT(Clock::now() - next, tw::test::kStoppedSearchBound) << "held by the helper with a part of the rule";
        EXPECT_EQ(quick->Start(0), 3u);
        EXPECT_EQ(quick->End(1), 10u);
        EXPECT_TRUE(GoneWithin(RuleUnderWay::helper, tw::test::kBound))
            << "the helper with a part of the rule is ended";
        EXPECT_EQ(Closes(ImportList("1.5\n2.5\n")), (std::vector<double>{1.5, 2.5}));
    }
}

// A helper that reads nothing holds the sending of a rule longer than the socket holds: Stop and the allowance
// end the search all the same, at their time, and the helper goes with it.
TEST(SearchHelper, StopAndTheAllowanceEndASearchWhoseRuleTheHelperDoesNotRead) {
    const auto longRule = Rule("(?#" + std::string(4u << 20, 'x') + ")Kurs ([0-9]+)");
    for (const int code : {RegExpRule::kCancelled, RegExpRule::kTimedOut}) {
        SCOPED_TRACE(code == RegExpRule::kCancelled ? "stopped" : "out of time");
        const HelperInPlace deaf("mute");
        const Clock::time_point due = Clock::now() + 50ms;
        int rc = 0;
        {
            const EndsAfter unlessEnded(deaf, 3 * tw::test::kStoppedSearchBound);
            rc = longRule->Match("Kurs 12", EndingAt(code, due));
        }
        EXPECT_EQ(rc, code) << longRule->Failure();
        EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
        // A stand-in slow to start (under the sanitizers) may be ended before it has said who it is.
        const std::vector<pid_t> pids = deaf.Pids();
        EXPECT_LE(pids.size(), 1u);
        for (const pid_t pid : pids) EXPECT_TRUE(GoneWithin(pid, tw::test::kBound));
    }
}

// A helper that answers and ends just after the program's look for its words found none: what it said is read
// before it is taken for gone, and the search finds the match it answered with.
TEST(SearchHelper, WhatAHelperSaidJustBeforeItEndedIsRead) {
    const HelperInPlace lastWords("last-words");
    const auto rule = Rule("Kurs ([0-9]+)");
    int rc = 0;
    {
        const LastWordsAtAQuietMoment moment(lastWords);
        rc = rule->Match("Kurs 12", RegExpBudget(60s));
        EXPECT_TRUE(LastWordsAtAQuietMoment::said) << "no look found the helper quiet";
    }
    EXPECT_EQ(rc, 2) << rule->Failure();
    EXPECT_EQ(rule->End(1), 7u);
    EXPECT_EQ(lastWords.Pids().size(), 1u);
    MatchProcess::EndIdleForTesting();
}

// A helper that could not start the thread that ends it with the program does not serve: it says so, and the
// search ends with that.
TEST(SearchHelper, AHelperThatCannotWatchForTheProgramsEndSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime does not start in so little address space";
#endif
    // A stack limit larger than the address space left: the thread's stack cannot be had.
    const HelperInPlace starved(std::string("#!/bin/sh\nulimit -s 1000000; ulimit -v 300000; exec '") + kOwnHelpers +
                                    "/tw-match'\n",
                                true);
    const auto rule = Rule("Kurs ([0-9]+)");
    EXPECT_EQ(rule->Match("Kurs 12"), RegExpRule::kSearchFailed);
    EXPECT_NE(rule->Failure().find("could not start (Resource temporarily unavailable)"), std::string::npos)
        << rule->Failure();
}

// One plain match has match data of its own: the interpreter's memory that an earlier search left behind does
// not let a rule's own heap limit pass.
TEST(SearchHelper, ASearchsResultDoesNotDependOnTheSearchesBeforeIt) {
    const std::string limited = "(*NO_JIT)(*LIMIT_HEAP=10)(?:(a)|a)*c";
    const std::string limitedPage = std::string(2000, 'a') + "c";
    const auto plain = [&] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(limited.data()), limited.size(),
                                         PCRE2_MULTILINE | PCRE2_DOTALL, &error, &offset, nullptr);
        pcre2_match_data* data = pcre2_match_data_create(20, nullptr);
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(limitedPage.data()), limitedPage.size(), 0, 0,
                                   data, nullptr);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
        return rc;
    }();
    ASSERT_EQ(plain, PCRE2_ERROR_HEAPLIMIT);
    const auto rule = Rule(limited);
    EXPECT_EQ(rule->Match(limitedPage), plain);
    const std::string deep = std::string(20000, 'a') + "bc";
    EXPECT_EQ(Rule("(*NO_JIT)^(?:(a))*c")->Match(deep), PCRE2_ERROR_NOMATCH);
    EXPECT_EQ(rule->Match(limitedPage), plain) << "after a search that grew the interpreter's memory";
}

// The stage a search has reached does not matter: a page of any size up to the largest the program reads, handed
// over into new memory to a new helper or after a stopped search, ends when Stop is pressed or the allowance ends.
TEST(SearchHelper, AStopEndsASearchOnEveryPageSizeFirstOrAfterAStop) {
    // Every start position runs to the page's end: no page is searched through before its stop.
    const auto rule = Rule("(*NO_START_OPT)[^<]*[<]z");
    for (const std::size_t megabytes : {1u, 64u, 256u}) {
        const std::string page(megabytes << 20, 'q');
        for (const bool first : {true, false}) {
            if (first) MatchProcess::EndIdleForTesting();
            for (const int code : {RegExpRule::kCancelled, RegExpRule::kTimedOut}) {
                SCOPED_TRACE(std::to_string(megabytes) + " MB, " + (first ? "first search" : "after a stop") +
                             (code == RegExpRule::kCancelled ? ", stopped" : ", out of time"));
                const Clock::time_point due = Clock::now() + 50ms;
                EXPECT_EQ(rule->Match(page, EndingAt(code, due)), code);
                EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
            }
        }
    }
    MatchProcess::EndIdleForTesting();
}

// A helper that a debugger holds cannot be collected after its kill until the debugger lets it go, nor even end
// where the debugger watches for its exit: Stop and the allowance end the search all the same, and the helper is
// collected as soon as it can be; no zombie stays.
TEST(SearchHelper, StopAndTheAllowanceHoldWhileADebuggerHoldsAKilledHelper) {
    const auto quick = Rule("Kurs ([0-9]+)");
    const auto rule = Rule("(*NO_START_OPT)[^<]*[<]z");
    const std::string page(1u << 20, 'q');
    for (const int options : {0, static_cast<int>(PTRACE_O_TRACEEXIT)}) {
        for (const int code : {RegExpRule::kCancelled, RegExpRule::kTimedOut}) {
            SCOPED_TRACE(std::string(options == 0 ? "held ended" : "held ending") +
                         (code == RegExpRule::kCancelled ? ", stopped" : ", out of time"));
            ASSERT_EQ(quick->Match("Kurs 12"), 2);
            const pid_t helper = MatchProcess::IdleHelpersForTesting().back();
            Debugger debugger(helper, options);
            if (!debugger.Attached()) GTEST_SKIP() << "no process may debug another here";
            const Clock::time_point due = Clock::now() + 50ms;
            EXPECT_EQ(rule->Match(page, EndingAt(code, due)), code);
            EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
            EXPECT_FALSE(Gone(helper)) << "killed, and held by the debugger";
            debugger.LetGo();
            EXPECT_TRUE(GoneWithin(helper, 10s)) << "collected once the debugger let it go";
        }
    }
}

// Within a burst the search after another takes the helper used last, with its memory in place; a helper that
// waits for the next search keeps no memory of the match before; a little while after the searches have ended
// neither the helpers nor the memory of their pages are held any more, whatever the pages and rules were.
TEST(SearchHelper, HelpersAndTheirMemoryGoAWhileAfterTheSearches) {
    const auto shared = [] { return tw::test::StatusKib(0, "RssShmem"); };
    // These searches are about memory, not time: hundreds of megabytes touched anew in new helpers take a loaded
    // machine, under the sanitizers all the more, past the program's own allowance of ten seconds.
    const RegExpBudget unhurried(60s);
    MatchProcess::EndIdleForTesting();
    const long before = shared();
    const auto quick = Rule("Kurs ([0-9]+)");
    std::vector<pid_t> helpers;
    const auto note = [&helpers] {
        for (const pid_t pid : MatchProcess::IdleHelpersForTesting()) {
            if (pid > 0 && std::find(helpers.begin(), helpers.end(), pid) == helpers.end()) helpers.push_back(pid);
        }
    };
    {
        // The interpreter's backtracking takes all the memory it may.
        const std::string table = "<table>" + std::string(2u << 20, 'x') + "</table>";
        EXPECT_EQ(Rule("<table>(?:(<tr>)|[^<]|<)*?</table>")->Match(table, unhurried), PCRE2_ERROR_HEAPLIMIT);
        note();
#ifndef __SANITIZE_ADDRESS__  // whose allocator keeps what is freed in quarantine for a while
        EXPECT_LT(tw::test::StatusKib(MatchProcess::IdleHelpersForTesting().back(), "RssAnon"), 16 << 10)
            << "KiB of its own memory kept by the idle helper";
#endif
        const std::string large = std::string(64u << 20, 'x') + "Kurs 1";
        std::vector<std::thread> searches;
        for (int i = 0; i < 4; ++i) {
            searches.emplace_back([&] { EXPECT_EQ(Rule("Kurs ([0-9]+)")->Match(large, unhurried), 2); });
        }
        for (std::thread& t : searches) t.join();
        note();
    }
    EXPECT_GT(shared() - before, 64 << 10) << "the pages' memory is in place for the next searches";
    const pid_t last = MatchProcess::IdleHelpersForTesting().back();
    ASSERT_EQ(quick->Match("Kurs 13"), 2);
    EXPECT_EQ(MatchProcess::IdleHelpersForTesting().back(), last) << "the helper used last serves the next search";
    note();

    const auto released = [&] {
        return MatchProcess::IdleHelpersForTesting().empty() && shared() - before <= 1024 &&
               std::all_of(helpers.begin(), helpers.end(), Gone);
    };
    const Clock::time_point bound = Clock::now() + MatchProcess::kKeepIdle + 10s;
    while (!released() && Clock::now() < bound) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(MatchProcess::IdleHelpersForTesting().empty());
    for (const pid_t pid : helpers) EXPECT_TRUE(Gone(pid)) << pid;
    EXPECT_LE(shared() - before, 1024) << "KiB of shared memory still held";
}

}  // namespace
