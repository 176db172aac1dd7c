#include "kit/DueTimer.h"

#include <cmath>
#include <cstdint>
#include <limits>

int DueTimerDelay(const tw::DateTime& due, const tw::DateTime& now) {
    // Both in calendar seconds (each rounded to the nearest): a clock of whole seconds shows the rounded due
    // second no earlier than the due moment's half-second tolerance. Where that fails (a date beyond what the
    // system's calendar takes), the difference of the local times.
    int64_t dueSeconds = 0;
    int64_t nowSeconds = 0;
    double seconds = 0;
    if (due.ToTimeT(dueSeconds) && now.ToTimeT(nowSeconds)) {
        seconds = static_cast<double>(dueSeconds - nowSeconds);
    } else {
        seconds = std::ceil(due.DaysSince(now) * 86400.0);
    }
    constexpr double kLongest = std::numeric_limits<int>::max();
    const double milliseconds = seconds * 1000.0;
    if (!(milliseconds > 0)) return 0;
    return milliseconds < kLongest ? static_cast<int>(milliseconds) : std::numeric_limits<int>::max();
}
