/*
 * Checks that GetClock gives the system clock by default, that SetClockForTesting makes it return
 * a FixedClock whose Set and AdvanceSeconds show through Now at once, and that passing nullptr
 * brings the system clock back.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, TestClockReplacesTheSystemClockUntilRestored) {
    EXPECT_NE(dynamic_cast<const tw::SystemClock*>(&tw::GetClock()), nullptr);

    tw::FixedClock fixed(tw::DateTime(2026, 12, 14, 9, 30, 0));
    tw::SetClockForTesting(&fixed);
    EXPECT_EQ(tw::GetClock().Now(), tw::DateTime(2026, 12, 14, 9, 30, 0));
    fixed.AdvanceSeconds(90);
    EXPECT_EQ(tw::GetClock().Now(), tw::DateTime(2026, 12, 14, 9, 31, 30));
    fixed.Set(tw::DateTime(1999, 1, 1));
    EXPECT_EQ(tw::GetClock().Now(), tw::DateTime(1999, 1, 1));

    // GetClock is shared by everything in the process, so a FixedClock left installed here would
    // leak into later tests.
    tw::SetClockForTesting(nullptr);
    EXPECT_NE(dynamic_cast<const tw::SystemClock*>(&tw::GetClock()), nullptr);
    EXPECT_TRUE(tw::GetClock().Now().IsValid());
}

}  // namespace
