// Date and time pickers of the item dialogs and the portfolio's date-time values, converted both ways.
#pragma once

#include <QDate>
#include <QTime>

#include "platform/DateTime.h"

// The day of `value`; an invalid QDate for a value that is not valid.
QDate ToQDate(const tw::DateTime& value);
// The clock time of `value` (whole seconds); an invalid QTime for a value that is not valid.
QTime ToQTime(const tw::DateTime& value);
// The day at midnight; invalid for an invalid date.
tw::DateTime FromQDate(const QDate& date);
// The clock time on the date-time value's day 0 (1899-12-30); invalid for an invalid time.
tw::DateTime FromQTime(const QTime& time);
