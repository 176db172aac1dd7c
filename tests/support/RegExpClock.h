// The clock of every regular-expression search budget, replaced while a RegExpClock or a RegExpClockGate lives,
// and pages on which a rule backtracks over the rest of the page from every start position.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "retrieval/RegExpRule.h"

namespace tw::test {

// How late a search may end after its stop or its allowance on a heavily loaded machine (a stopped search ends
// well within a second): far below the seconds to minutes a search that cannot see them runs on these pages.
inline constexpr std::chrono::seconds kStoppedSearchBound{2};

class RegExpClock {
public:
    // Each reading moves the clock on by `step`; a step of zero stands it still, so no search runs out of time.
    explicit RegExpClock(std::chrono::milliseconds step) {
        s_step = step.count();
        s_now = 0;
        RegExpBudget::SetClockForTesting(&Read);
    }
    ~RegExpClock() { RegExpBudget::SetClockForTesting(nullptr); }
    RegExpClock(const RegExpClock&) = delete;
    RegExpClock& operator=(const RegExpClock&) = delete;

private:
    static RegExpBudget::Clock::time_point Read() {
        return RegExpBudget::Clock::time_point(std::chrono::milliseconds(s_now.fetch_add(s_step)));
    }
    static inline std::atomic<long long> s_now{0};
    static inline std::atomic<long long> s_step{0};
};

// A clock that holds every search that reads it until Open(): a search "runs" for as long as the test wants.
// A search held longer than `bound` goes on (so a test that waits on the wrong thing fails instead of hanging).
class RegExpClockGate {
public:
    explicit RegExpClockGate(std::chrono::milliseconds bound) {
        s_bound = bound.count();
        s_open = false;
        s_held = 0;
        RegExpBudget::SetClockForTesting(&Read);
    }
    ~RegExpClockGate() {
        Open();
        RegExpBudget::SetClockForTesting(nullptr);
    }
    RegExpClockGate(const RegExpClockGate&) = delete;
    RegExpClockGate& operator=(const RegExpClockGate&) = delete;

    // Waits up to `bound` until a search is held; true when one is.
    bool WaitUntilHeld(std::chrono::milliseconds bound) {
        std::unique_lock lock(s_mutex);
        return s_changed.wait_for(lock, bound, [] { return s_held > 0; });
    }
    void Open() {
        const std::lock_guard lock(s_mutex);
        s_open = true;
        s_changed.notify_all();
    }

private:
    static RegExpBudget::Clock::time_point Read() {
        std::unique_lock lock(s_mutex);
        if (!s_open) {
            ++s_held;
            s_changed.notify_all();
            s_changed.wait_for(lock, std::chrono::milliseconds(s_bound), [] { return s_open; });
            --s_held;
        }
        return RegExpBudget::Clock::time_point();
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_open = false;
    static inline int s_held = 0;
    static inline long long s_bound = 0;
};

// Semi-HTML cells of about `bytes` in all, then "Kurs: " without a number: kBacktrackingRule tries every way of
// splitting the cells after each start position before it fails there.
inline constexpr const char* kBacktrackingRule = "(<>[^<]*)*Kurs: [&quotation_close]";
inline std::string BacktrackingPage(std::size_t bytes) {
    std::string page;
    page.reserve(bytes + 16);
    while (page.size() < bytes) page += "<>Zelle ";
    return page + "Kurs: -";
}

// The same cells after a head of about `head` bytes in which the rule cannot even start (no "<", no "k"), as
// scripts and styles come before a table.
inline std::string LateBacktrackingPage(std::size_t head, std::size_t cells) {
    std::string page;
    page.reserve(head + cells + 64);
    while (page.size() < head) page += "function f(a, b) { return a + b; }\n";
    return page + BacktrackingPage(cells);
}

}  // namespace tw::test
