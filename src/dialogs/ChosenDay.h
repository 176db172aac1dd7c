// The rule of a dialog that edits a record's moment in a date field and a time field (a quotation, a
// transaction): how a day chosen in the date field moves the time.
#pragma once

#include "platform/DateTime.h"

// What choosing a day in the date field does to the dialog's moment.
enum class ChosenDay {
    // No day, or the day the field already holds (it reports that again when Enter is pressed in it): nothing.
    kNone,
    // The record's own day, back from another (after Up and Down, or its day typed over itself, which passes
    // through the days its first digits name): the record's own moment stands again.
    kOwn,
    // Any other day: the time follows it (TimeForChosenDay).
    kOther,
};

// The day `chosen` in a date field that held the day `held`, for a record dated `own` (invalid: none).
ChosenDay ClassifyChosenDay(const tw::DateTime& chosen, const tw::DateTime& held, const tw::DateTime& own);

// The time a day other than the record's own brings: the current full hour for today, 20:00:00 for any
// other day, earlier or later.
tw::DateTime TimeForChosenDay(const tw::DateTime& day, const tw::DateTime& now);
