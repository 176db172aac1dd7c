// How long the regular-expression searches over a page may run, and what calls them off early.
#pragma once

#include <chrono>
#include <functional>

class RegExpBudget {
public:
    using Clock = std::chrono::steady_clock;
    // Far beyond what a sound rule needs on the largest page.
    static constexpr std::chrono::seconds kAllowance{10};

    // From now on for `allowance`; `cancelled`, when given, is asked as often as the clock.
    explicit RegExpBudget(std::chrono::milliseconds allowance = kAllowance, std::function<bool()> cancelled = {});

    // 0 while searches may go on, else RegExpRule::kCancelled or RegExpRule::kTimedOut.
    int StopCode() const;
    Clock::time_point Now() const;
    std::chrono::milliseconds Allowance() const { return m_allowance; }

    // Tests: the clock every budget reads (null: the steady clock).
    static void SetClockForTesting(Clock::time_point (*now)());

private:
    std::chrono::milliseconds m_allowance;
    Clock::time_point m_deadline;
    std::function<bool()> m_cancelled;
};
