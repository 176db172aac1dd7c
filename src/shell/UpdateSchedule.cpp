/*
 * Builds today's start and end times from the options and tests that now lies between them; with
 * the time option off every moment passes, an invalid now none.
 */
#include "shell/UpdateSchedule.h"

#include "shell/Options.h"

bool IsWithinUpdateWindow(const GeneralOptions& o, const tw::DateTime& now) {
    if (!o.Autoupdate_Time) return true;
    if (!now.IsValid()) return false;
    tw::DateTime start, end;
    const bool startOk = start.SetDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), o.Hour1, o.Minute1, 0);
    const bool endOk = end.SetDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), o.Hour2, o.Minute2, 0);
    if (!startOk || !endOk) return false;
    return start <= now && now <= end;
}
