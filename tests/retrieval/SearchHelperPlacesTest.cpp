// The places kept for searches between them (a helper and its page memory): a search that finds every place busy
// waits a moment for one, and no longer; a place left idle is kept for searches a second apart and ended a moment
// after its own last search, whatever the other places do, its page memory with it, grown or not; a helper that
// ended while idle costs the next search nothing; and page memory is taken up to the file size limit exactly.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "retrieval/MatchProcess.h"
#include "retrieval/RegExpRule.h"
#include "support/CompiledRule.h"
#include "support/RegExpClock.h"
#include "support/Waits.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kQuote = "Kurs ([0-9]+)";

using tw::test::Rule;

// The end of a process of ours, seen as it happens (before it is collected).
class ProcessEnd {
public:
    explicit ProcessEnd(pid_t pid) : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
        EXPECT_GE(m_fd, 0) << pid;
    }
    ~ProcessEnd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;

    // Whether it has ended, waiting up to `bound` for it.
    bool Within(std::chrono::milliseconds bound) const {
        pollfd wait{m_fd, POLLIN, 0};
        return m_fd >= 0 && ::poll(&wait, 1, static_cast<int>(bound.count())) == 1;
    }

private:
    int m_fd;
};

// The shared memory this process holds, open or mapped, by its inode.
std::set<ino_t> SharedMemoryHeld() {
    std::set<ino_t> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        struct stat memory {};
        if (std::filesystem::read_symlink(entry.path(), ec).string().rfind("/memfd:", 0) == 0 &&
            ::stat(entry.path().c_str(), &memory) == 0) {
            held.insert(memory.st_ino);
        }
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, mode, offset, device, path;
        ino_t inode = 0;
        if (fields >> range >> mode >> offset >> device >> inode >> path && path.rfind("/memfd:", 0) == 0) {
            held.insert(inode);
        }
    }
    return held;
}

// An idle place ends a moment after its last search: within this bound, as the janitor is late by milliseconds on
// a loaded machine, not by seconds; a place kept ten times as long would hold a helper and its memory for many
// seconds after every burst of searches.
constexpr auto kAMomentLater = 8s;

TEST(SearchHelperPlaces, AnIdlePlaceIsKeptForSearchesASecondApartAndEndedAMomentLater) {
    MatchProcess::EndIdleForTesting();
    ASSERT_EQ(Rule(kQuote)->Match("Kurs 12"), 2);
    const Clock::time_point idle = Clock::now();
    const std::vector<pid_t> helpers = MatchProcess::IdleHelpersForTesting();
    ASSERT_EQ(helpers.size(), 1u);
    const ProcessEnd end(helpers[0]);
    EXPECT_TRUE(end.Within(kAMomentLater)) << "the idle helper still runs";
    EXPECT_GE(Clock::now() - idle, 1s) << "ended before a search a second later could have found it";
    EXPECT_TRUE(MatchProcess::IdleHelpersForTesting().empty());
}

// A search that finds the only place busy waits for it while it comes back within a moment (the items of an
// update come to their searches all at once, and most searches take a fraction of a helper's start), and when it
// does not, starts a helper of its own after that moment, not sooner and not seconds later. The busy place comes
// back only once the search waits for it, not before it looks.
struct PlaceAwaited {
    static void At(MatchProcess::Moment moment) {
        if (moment != MatchProcess::Moment::kWaitingForPlace) return;
        const std::lock_guard lock(mutex);
        waiting = true;
        changed.notify_all();
    }
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool waiting = false;
};

TEST(SearchHelperPlaces, ASearchThatFindsEveryPlaceBusyWaitsAMomentForOneAndNoLonger) {
    const auto rule = Rule(kQuote);
    std::mutex& mutex = PlaceAwaited::mutex;
    std::condition_variable& changed = PlaceAwaited::changed;
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "the busy place comes back" : "the busy place stays busy");
        MatchProcess::EndIdleForTesting();
        ASSERT_EQ(rule->Match("Kurs 1"), 2);
        const pid_t helper = MatchProcess::IdleHelpersForTesting().back();

        // A list search holds the place at its last line, read but not yet given back, until the next search
        // waits for it (or, the other way, has ended).
        bool holding = false;
        bool ended = false;
        PlaceAwaited::waiting = false;
        std::thread holder([&] {
            Rule(kQuote)->MatchEach("Kurs 1\n", RegExpBudget(60s), [&](std::size_t, int rc) {
                if (rc > 0) return true;
                std::unique_lock lock(mutex);
                holding = true;
                changed.notify_all();
                changed.wait_for(lock, tw::test::kBound, [&] { return comesBack ? PlaceAwaited::waiting : ended; });
                return false;
            });
        });
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, tw::test::kBound, [&] { return holding; });
        }
        // A search looks at its budget before it takes a place, and again as it hands its page over: its wait for
        // a place lies between the first two looks.
        std::vector<Clock::time_point> looks;
        const RegExpBudget budget(60s, [&] {
            looks.push_back(Clock::now());
            return false;
        });
        MatchProcess::SetMomentHookForTesting(&PlaceAwaited::At);
        const int rc = rule->Match("Kurs 2", budget);
        MatchProcess::SetMomentHookForTesting(nullptr);
        {
            const std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
        }
        holder.join();
        EXPECT_EQ(rc, 2);
        EXPECT_TRUE(PlaceAwaited::waiting) << "the search did not find the place busy";
        if (comesBack) {
            EXPECT_EQ(MatchProcess::IdleHelpersForTesting(), std::vector<pid_t>{helper})
                << "the search took the place that came back rather than starting a helper of its own";
        } else {
            EXPECT_EQ(MatchProcess::IdleHelpersForTesting().size(), 2u) << "a helper of its own";
            ASSERT_GE(looks.size(), 2u);
            // A moment: about as long as a helper's start takes.
            EXPECT_GE(looks[1] - looks[0], 10ms) << "did not wait for the busy place";
            EXPECT_LT(looks[1] - looks[0], 1s) << "waited for the busy place longer than a moment";
        }
    }
    MatchProcess::EndIdleForTesting();
}

// The place left idle first is ended on its own time, although searches keep coming to the place used last: a
// place holds its helper and page memory, hundreds of megabytes after a large page.
TEST(SearchHelperPlaces, AnIdlePlaceIsEndedOnItsOwnTimeWhileAnotherServesSearches) {
    MatchProcess::EndIdleForTesting();
    const auto serve = [](MatchProcess& place) {
        const RegExpBudget budget;
        const int rc = place.Ask(match_protocol::Kind::kOnce, PCRE2_MULTILINE | PCRE2_DOTALL, kQuote, "Kurs 12", 0,
                                 budget);
        uint64_t base = 0;
        std::vector<uint64_t> offsets;
        return rc != 0 ? rc : place.NextReply(budget, base, offsets);
    };
    // Two places, as two searches at once take them.
    std::unique_ptr<MatchProcess> older = MatchProcess::Take();
    std::unique_ptr<MatchProcess> newer = MatchProcess::Take();
    ASSERT_EQ(serve(*older), 2);
    ASSERT_EQ(serve(*newer), 2);
    MatchProcess::GiveBack(std::move(older));
    MatchProcess::GiveBack(std::move(newer));
    const Clock::time_point left = Clock::now();
    const std::vector<pid_t> idle = MatchProcess::IdleHelpersForTesting();
    ASSERT_EQ(idle.size(), 2u);
    const ProcessEnd olderEnd(idle.front());

    // Searches a tenth of a second apart, each on the place used last.
    const auto rule = Rule(kQuote);
    bool ended = false;
    while (!ended && Clock::now() - left < kAMomentLater) {
        ASSERT_EQ(rule->Match("Kurs 13"), 2);
        ended = olderEnd.Within(100ms);
    }
    EXPECT_TRUE(ended) << "the place left idle first was kept while the other one served";
    EXPECT_GE(Clock::now() - left, 1s);
    MatchProcess::EndIdleForTesting();
}

// The page memory of a place, grown for a larger page or not, goes whole with the place: neither an old mapping
// nor the memory itself stays with the program.
TEST(SearchHelperPlaces, APlacesPageMemoryGoesWholeWithItGrownOrNot) {
    MatchProcess::EndIdleForTesting();
    // Places of earlier searches may still be on their way out.
    const std::set<ino_t> before = SharedMemoryHeld();
    const auto rule = Rule(kQuote);
    for (const std::size_t megabytes : {1u, 3u}) {
        ASSERT_EQ(rule->Match(std::string(megabytes << 20, 'x') + "Kurs 1"), 2);
    }
    ASSERT_EQ(MatchProcess::IdleHelpersForTesting().size(), 1u) << "one place served both";
    std::set<ino_t> place;
    for (const ino_t memory : SharedMemoryHeld()) {
        if (before.count(memory) == 0) place.insert(memory);
    }
    ASSERT_EQ(place.size(), 1u);
    MatchProcess::EndIdleForTesting();
    EXPECT_EQ(SharedMemoryHeld().count(*place.begin()), 0u) << "the place's page memory is still open or mapped";
}

// A helper kept idle that has ended since (its end of the socket closed, so the request cannot even be sent) is
// replaced at once, and the search finds its match.
TEST(SearchHelperPlaces, AHelperThatEndedWhileIdleCostsTheNextSearchNothing) {
    const auto rule = Rule(kQuote);
    ASSERT_EQ(rule->Match("Kurs 12"), 2);
    const pid_t idle = MatchProcess::IdleHelpersForTesting().back();
    const ProcessEnd end(idle);
    ASSERT_EQ(::kill(idle, SIGKILL), 0);
    ASSERT_TRUE(end.Within(tw::test::kBound));
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(rule->Match("Kurs 345", RegExpBudget(10s)), 2) << rule->Failure();
    EXPECT_EQ(rule->End(1), 8u);
    EXPECT_LT(Clock::now() - start, tw::test::kStoppedSearchBound);
    EXPECT_NE(MatchProcess::IdleHelpersForTesting().back(), idle);
    EXPECT_TRUE(::kill(idle, 0) != 0 && errno == ESRCH) << "collected";
}

// Page memory counts as a file: a page up to the file size limit the program runs under is searched, also where
// the memory would grow past the limit in its usual steps; one byte more is refused, rather than the system
// ending the program.
TEST(SearchHelperPlaces, APageUpToTheFileSizeLimitIsSearchedAndOneByteMoreIsRefused) {
    const auto rule = Rule(kQuote);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    constexpr rlim_t kLimit = 500 << 10;  // not a whole number of the megabytes page memory grows by
    for (const rlim_t bytes : {kLimit, kLimit + 1}) {
        SCOPED_TRACE(bytes);
        MatchProcess::EndIdleForTesting();
        const rlimit small{kLimit, limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int rc = rule->Match(std::string(bytes - 6, 'x') + "Kurs 1");
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (bytes <= kLimit) {
            EXPECT_EQ(rc, 2) << rule->Failure();
        } else {
            EXPECT_EQ(rc, RegExpRule::kSearchFailed);
            EXPECT_EQ(rule->Failure(), "RegExp search failed: the page of 512001 bytes is larger than the file size "
                                       "limit of this program (512000 bytes, ulimit -f)!");
        }
    }
    MatchProcess::EndIdleForTesting();
}

}  // namespace
