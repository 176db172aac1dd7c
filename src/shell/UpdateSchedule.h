// When the periodic Update all may run: with "Only between" set, only from Hour1:Minute1 to
// Hour2:Minute2 of the current day, both ends included.
#pragma once

#include "platform/DateTime.h"

struct GeneralOptions;

// An hour or minute of -1 makes its end invalid, and an invalid end never matches; neither does a window
// whose end lies before its start (over midnight). Times within half a second count as equal.
bool IsWithinUpdateWindow(const GeneralOptions& options, const tw::DateTime& now);
