// The clock of every regular-expression search budget, replaced while a RegExpClock lives, and a page on which
// a rule backtracks over the rest of the page from every start position.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "retrieval/RegExpRule.h"

namespace tw::test {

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

// Semi-HTML cells of about `bytes` in all, then "Kurs: " without a number: kBacktrackingRule tries every way of
// splitting the cells after each start position before it fails there.
inline constexpr const char* kBacktrackingRule = "(<>[^<]*)*Kurs: [&quotation_close]";
inline std::string BacktrackingPage(std::size_t bytes) {
    std::string page;
    page.reserve(bytes + 16);
    while (page.size() < bytes) page += "<>Zelle ";
    return page + "Kurs: -";
}

}  // namespace tw::test
