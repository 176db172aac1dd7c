// The one source of "now" for the data model and the retrieval: local time as a date-time value.
// Tests replace it with a fixed clock.
#pragma once

#include <mutex>

#include "platform/DateTime.h"

namespace tw {

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time (whole seconds).
    virtual DateTime Now() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime Now() const override;
};

// A clock that shows the time it was given until it is given another.
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime now = DateTime()) : m_now(now) {}
    DateTime Now() const override;
    void Set(DateTime now);
    void AdvanceSeconds(double seconds);

private:
    mutable std::mutex m_mutex;
    DateTime m_now;
};

// The clock in use: the system clock unless a test has set another.
const Clock& GetClock();
// Replaces the clock (not owned; it must outlive its use); nullptr restores the system clock.
void SetClockForTesting(const Clock* clock);

}  // namespace tw
