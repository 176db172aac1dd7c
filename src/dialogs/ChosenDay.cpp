/*
 * Decides what a chosen day does to a dialog's moment, and which time a newly chosen day gets.
 */
#include "dialogs/ChosenDay.h"

ChosenDay ClassifyChosenDay(const tw::DateTime& chosen, const tw::DateTime& held, const tw::DateTime& own) {
    if (!chosen.IsValid() || tw::IsSameDay(chosen, held)) return ChosenDay::kNone;
    return tw::IsSameDay(chosen, own) ? ChosenDay::kOwn : ChosenDay::kOther;
}

tw::DateTime TimeForChosenDay(const tw::DateTime& day, const tw::DateTime& now) {
    tw::DateTime t;
    // Minutes and seconds are always 0: today at 14:37 gives 14:00:00.
    t.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), tw::IsSameDay(day, now) ? now.GetHour() : 20, 0, 0);
    return t;
}
