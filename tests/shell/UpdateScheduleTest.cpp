// The daily window of the periodic update, case by case.
#include <gtest/gtest.h>

#include "shell/Options.h"
#include "shell/UpdateSchedule.h"

namespace {

// Per the table, the window includes both of its ends, and a negative hour or minute in either
// bound gives false at every tested time. A start later than the end, as in 22:00 to 06:00, also
// gives false, even at 22:00 itself.
TEST(UpdateSchedule, BetweenHoursTable) {
    struct Case {
        const char* name;
        int hour1, minute1, hour2, minute2;
        // h and m give the time of day under test; s adds seconds to it and may be fractional.
        int h, m;
        double s;
        // The result expected while "Only between" is on.
        bool runs;
    };
    const Case cases[] = {
        {"start itself", 9, 30, 18, 30, 9, 30, 0, true},
        {"end itself", 9, 30, 18, 30, 18, 30, 0, true},
        {"midday", 9, 30, 18, 30, 12, 0, 0, true},
        {"a minute late", 9, 30, 18, 30, 18, 31, 0, false},
        {"a second early", 9, 30, 18, 30, 9, 29, 59, false},
        {"within half a second of the end", 9, 30, 18, 30, 18, 30, 0.4, true},
        {"hour -1", -1, 30, 18, 30, 12, 0, 0, false},
        {"minute -1", 9, -1, 18, 30, 12, 0, 0, false},
        {"end minute -1", 9, 30, 18, -1, 12, 0, 0, false},
        {"over midnight, late", 22, 0, 6, 0, 23, 0, 0, false},
        {"over midnight, early", 22, 0, 6, 0, 3, 0, 0, false},
        {"over midnight, at its start", 22, 0, 6, 0, 22, 0, 0, false},
    };
    for (const Case& c : cases) {
        GeneralOptions o;
        o.Autoupdate_Time = 1;
        o.Hour1 = c.hour1;
        o.Minute1 = c.minute1;
        o.Hour2 = c.hour2;
        o.Minute2 = c.minute2;
        tw::DateTime now(2026, 12, 14, c.h, c.m, 0);
        // GetDays counts in days, so seconds are added as a fraction of a day. For example, 0.4 s
        // is 0.4 / 86400, about 4.6e-6 days, which makes 18:30:00.4, and that still counts as
        // inside a window ending at 18:30.
        now = tw::DateTime(now.GetDays() + c.s / 86400.0);
        EXPECT_EQ(IsWithinUpdateWindow(o, now), c.runs) << c.name;
        // With Autoupdate_Time at 0 the bounds are not consulted, so the same time must pass even
        // with negative or reversed bounds.
        o.Autoupdate_Time = 0;
        EXPECT_TRUE(IsWithinUpdateWindow(o, now)) << c.name << ": without \"Only between\" every tick runs";
    }
}

}  // namespace
