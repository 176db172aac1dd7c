/*
 * Serves the current time through GetClock: a clock set by a test if there is one, else a system
 * clock built on first use. FixedClock locks its mutex on every read and change.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace tw {

namespace {

const SystemClock& TheSystemClock() {
    static const SystemClock clock;
    return clock;
}

std::atomic<const Clock*> g_testClock{nullptr};

}  // namespace

DateTime SystemClock::Now() const { return DateTime::FromTimeT(static_cast<int64_t>(std::time(nullptr))); }

DateTime FixedClock::Now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FixedClock::Set(DateTime now) {
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void FixedClock::AdvanceSeconds(double seconds) {
    std::lock_guard lock(m_mutex);
    m_now = m_now.AddSeconds(seconds);
}

const Clock& GetClock() {
    // Acquire pairs with the release store in SetClockForTesting, so a newly set clock is seen
    // fully constructed.
    const Clock* clock = g_testClock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : TheSystemClock();
}

void SetClockForTesting(const Clock* clock) { g_testClock.store(clock, std::memory_order_release); }

}  // namespace tw
