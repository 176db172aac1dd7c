// Date-time value of the portfolio: days since 1899-12-30 00:00 as a double plus a status.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace tw {

// Broken-down calendar time as the data model sees it (month 1-12, day 1-31).
struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class DateTime {
public:
    enum Status : int32_t { valid = 0, invalid = 1, null = 2 };

    // Half a second in days: two valid values closer than this are equal.
    static constexpr double kHalfSecond = 5.787037037037037e-6;
    // 0100-01-01 00:00 and the day after 9999-12-31.
    static constexpr double kFirstCalendarDay = -657434.0;
    static constexpr double kEndCalendarDay = 2958466.0;

    DateTime() = default;
    explicit DateTime(double days, Status status = valid) : m_dt(days), m_status(status) {}
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // Sets the value from calendar fields; an impossible date (30 February, year outside 100..9999)
    // leaves the value 0.0 with status invalid and returns false.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    bool SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    double GetDays() const { return m_dt; }
    Status GetStatus() const { return m_status; }
    void SetStatus(Status s) { m_status = s; }
    bool IsValid() const { return m_status == valid; }
    // Whether the value is valid and lies in the years 100 to 9999 that dates are set in: a damaged file or
    // a day count from outside may hold any number, which no calendar shows and no integer count holds.
    bool IsOnCalendar() const { return IsValid() && m_dt >= kFirstCalendarDay && m_dt < kEndCalendarDay; }

    // Calendar fields of a valid value (rounded to the nearest second); -1 when not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    int GetDayOfYear() const;  // 1 = 1 January
    bool GetCivil(CivilTime& out) const;

    // The point in time as a linear day count (negative values count their fraction forward).
    double Linear() const {
        if (m_dt >= 0) return m_dt;
        const double day = std::ceil(m_dt);  // integer part toward zero
        const double frac = day - m_dt;      // time of day
        return day + frac;
    }
    static DateTime FromLinear(double linear);

    // Day arithmetic on the point in time; the status is kept.
    DateTime AddDays(double days) const;
    DateTime AddSeconds(double seconds) const { return AddDays(seconds / 86400.0); }
    // Difference in days between two points in time.
    double DaysSince(const DateTime& other) const { return Linear() - other.Linear(); }

    // strftime-style text of a valid value under the current C locale, in UTF-8 whatever the locale's codeset;
    // "" when not valid.
    std::string Format(const char* pattern) const;

    // Local time of a calendar time count (seconds since 1970-01-01 UTC); invalid when it does not convert.
    static DateTime FromTimeT(int64_t seconds);
    // Seconds since 1970-01-01 UTC of this local date-time (mktime); false when not valid or not convertible.
    bool ToTimeT(int64_t& seconds) const;
    static DateTime FromTm(const std::tm& tm);

    // The value that date look-ups answer when they find nothing: 1975-01-23 00:00:00.
    static DateTime NoDate() { return DateTime(1975, 1, 23); }
    static DateTime Null() { return DateTime(0.0, null); }
    static DateTime Invalid() { return DateTime(0.0, invalid); }

    // Inline: sorted quotation lists compare dates millions of times.
    friend bool operator==(const DateTime& a, const DateTime& b) {
        if (a.m_status == null && b.m_status == null) return true;
        if (a.m_status != valid || b.m_status != valid) return false;
        const double la = a.Linear();
        const double lb = b.Linear();
        return la + kHalfSecond > lb && lb > la - kHalfSecond;
    }
    friend bool operator<(const DateTime& a, const DateTime& b) {
        if (a.m_status != valid || b.m_status != valid) return false;
        return a.Linear() < b.Linear();
    }
    friend bool operator>(const DateTime& a, const DateTime& b) { return b < a; }
    // a < b || a == b, with each status and day count looked at once: list searches call it millions of times.
    friend bool operator<=(const DateTime& a, const DateTime& b) {
        if (a.m_status != valid || b.m_status != valid) return a.m_status == null && b.m_status == null;
        const double la = a.Linear();
        const double lb = b.Linear();
        return la < lb || (la + kHalfSecond > lb && lb > la - kHalfSecond);
    }
    friend bool operator>=(const DateTime& a, const DateTime& b) { return b < a || a == b; }

private:
    double m_dt = 0.0;
    Status m_status = valid;
};

// A date can be placed in time when it is valid and a finite day count; the others (only a damaged file
// brings them) stand before all placed ones and no date look-up finds them.
inline bool IsPlaced(const DateTime& d) { return d.IsValid() && std::isfinite(d.GetDays()); }

// Whether both are valid and fall on the same calendar day, whatever their times of day.
inline bool IsSameDay(const DateTime& a, const DateTime& b) {
    return a.IsValid() && b.IsValid() && a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() &&
           a.GetDay() == b.GetDay();
}

}  // namespace tw
