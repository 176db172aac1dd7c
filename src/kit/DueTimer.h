// How long a window's timer waits for something dated ahead to come due (the list, the item sheet).
#pragma once

#include "platform/DateTime.h"

// The milliseconds a timer waits from `now` until `due` has come on a clock of whole seconds (the timer never
// fires before it), at most what an int holds: a later moment is waited for again from then. Local times
// are told apart as the calendar does, across a change of summer time.
int DueTimerDelay(const tw::DateTime& due, const tw::DateTime& now);
