// How long the windows wait for something dated ahead to come due.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kit/DueTimer.h"

namespace {

// The timer waits until the clock, which counts whole seconds, shows the moment: never less, at most what
// an int holds, across a change of summer time as the calendar counts.
TEST(DueTimer, WaitsUntilTheClockShowsTheMoment) {
    const tw::DateTime now(2024, 6, 15, 12, 0, 0);
    const int longest = std::numeric_limits<int>::max();
    const std::vector<std::pair<tw::DateTime, int>> cases = {
        {now.AddSeconds(1), 1000},       {now.AddSeconds(1.4), 1000}, {now.AddSeconds(1.6), 2000},
        {now.AddDays(1), 86'400'000},    {now.AddDays(24), 2'073'600'000}, {now.AddDays(25), longest},
        {tw::DateTime(9999, 12, 31), longest}, {tw::DateTime(1e300), longest}, {now.AddSeconds(-5), 0},
    };
    for (const auto& [due, delay] : cases) EXPECT_EQ(DueTimerDelay(due, now), delay) << due.Format("%c");
    // Where the zone keeps summer time: the night it begins is an hour shorter, the night it ends longer.
    const char* zone = std::getenv("TZ");
    const std::string before = zone != nullptr ? zone : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    std::tm summer{};
    const std::time_t july = 1719835200;  // 2024-07-01 12:00 UTC
    if (localtime_r(&july, &summer) != nullptr && summer.tm_isdst > 0 && summer.tm_gmtoff == 7200) {
        EXPECT_EQ(DueTimerDelay(tw::DateTime(2024, 3, 31, 4, 0, 0), tw::DateTime(2024, 3, 31, 1, 0, 0)), 7'200'000);
        EXPECT_EQ(DueTimerDelay(tw::DateTime(2024, 10, 27, 4, 0, 0), tw::DateTime(2024, 10, 27, 1, 0, 0)), 14'400'000);
    } else {
        ADD_FAILURE() << "no time zone with summer time here";
    }
    if (zone != nullptr) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
