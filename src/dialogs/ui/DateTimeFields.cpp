/*
 * Converts between the portfolio's date-time values and Qt dates and times; invalid input on
 * either side becomes an invalid result.
 */
#include "dialogs/ui/DateTimeFields.h"

QDate ToQDate(const tw::DateTime& value) {
    tw::CivilTime c;
    // A value that yields no civil time maps to a default, invalid QDate.
    if (!value.GetCivil(c)) return {};
    return QDate(c.year, c.month, c.day);
}

QTime ToQTime(const tw::DateTime& value) {
    tw::CivilTime c;
    if (!value.GetCivil(c)) return {};
    return QTime(c.hour, c.minute, c.second);
}

tw::DateTime FromQDate(const QDate& date) {
    tw::DateTime value;
    if (!date.isValid() || !value.SetDate(date.year(), date.month(), date.day())) return tw::DateTime::Invalid();
    return value;
}

tw::DateTime FromQTime(const QTime& time) {
    // Day 0 of the date-time values is 1899-12-30, so a time alone becomes that day at the given
    // hour.
    tw::DateTime value;
    if (!time.isValid() || !value.SetDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()))
        return tw::DateTime::Invalid();
    return value;
}
