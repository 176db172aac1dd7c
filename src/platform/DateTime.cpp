/*
 * Converts between calendar fields and a day count from 1899-12-30 stored as a double, where a
 * negative value keeps its time of day as a fraction running away from zero. SetDateTime and the
 * constructors check fields and encode them. GetCivil decodes through the linear axis. The
 * day-of-week, day-of-year, formatting and time_t conversions all build on GetCivil.
 */
#include "platform/DateTime.h"

#include <locale.h>
#include <time.h>

#include <cmath>
#include <optional>

#include "platform/Locale.h"

namespace tw {
namespace {

// Days from 1899-12-30 for a proleptic Gregorian date (Howard Hinnant's days_from_civil, shifted).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // March-based years put the leap day last, so January and February count with the year before.
    // Worked example: 1899-12-30 gives era 4, yoe 299, doy 304, doe 109511, and the sum comes to
    // 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts to 1970-01-01; 25569 further days separate 1899-12-30 from 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;
}

// Inverse of DaysFromCivil: shifts the 1899-12-30 count back to the 0000-03-01 base, splits it
// into 400-year eras of 146097 days, then finds year, March-based day and month.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468 - 25569;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the next calendar year in the March-based count.
    year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; SetDateTime tests the month first, so an out-of-range month never indexes
    // kDays.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

bool DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The fields are validated in this order so DaysInMonth only sees a checked month; a
    // leap-second 60 from a tm is rejected.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return false;
    }
    const double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                                          static_cast<unsigned>(day)));
    const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // A negative day count subtracts its time of day. Worked example: the day before the base at
    // 06:00 is stored as -1.25, not -0.75.
    m_dt = days >= 0 ? days + frac : days - frac;
    m_status = valid;
    return true;
}

DateTime DateTime::FromLinear(double linear) {
    // Reverses Linear: -0.75 floors to -1 with fraction 0.25 and is stored as -1.25.
    if (linear >= 0) return DateTime(linear);
    const double day = std::floor(linear);
    const double frac = linear - day;
    return DateTime(frac == 0 ? day : day - frac);
}

DateTime DateTime::AddDays(double days) const {
    DateTime r = FromLinear(Linear() + days);
    // The status is copied, so an invalid or null value stays so after arithmetic.
    r.m_status = m_status;
    return r;
}

bool DateTime::GetCivil(CivilTime& out) const {
    if (m_status != valid) return false;
    // Round to the nearest second on the linear axis so 23:59:59.9996 does not read as 23:59:59.
    const double linear = Linear();
    const double totalSeconds = std::round(linear * 86400.0);
    if (!std::isfinite(totalSeconds) || std::fabs(totalSeconds) > 1e15) return false;
    const int64_t secs = static_cast<int64_t>(totalSeconds);
    // Division truncates toward zero, so a negative remainder borrows one day. Worked example:
    // -0.75 is -64800 s, which becomes day -1 at 21600 s, 06:00 on 1899-12-29.
    int64_t dayNumber = secs / 86400;
    int64_t secOfDay = secs % 86400;
    if (secOfDay < 0) {
        secOfDay += 86400;
        --dayNumber;
    }
    CivilFromDays(dayNumber, out.year, out.month, out.day);
    out.hour = static_cast<int>(secOfDay / 3600);
    out.minute = static_cast<int>(secOfDay / 60 % 60);
    out.second = static_cast<int>(secOfDay % 60);
    return true;
}

int DateTime::GetYear() const {
    CivilTime c;
    return GetCivil(c) ? c.year : -1;
}
int DateTime::GetMonth() const {
    CivilTime c;
    return GetCivil(c) ? c.month : -1;
}
int DateTime::GetDay() const {
    CivilTime c;
    return GetCivil(c) ? c.day : -1;
}
int DateTime::GetHour() const {
    CivilTime c;
    return GetCivil(c) ? c.hour : -1;
}
int DateTime::GetMinute() const {
    CivilTime c;
    return GetCivil(c) ? c.minute : -1;
}
int DateTime::GetSecond() const {
    CivilTime c;
    return GetCivil(c) ? c.second : -1;
}

int DateTime::GetDayOfWeek() const {
    CivilTime c;
    if (!GetCivil(c)) return -1;
    const int64_t days = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
    // 1899-12-30 was a Saturday (7).
    int64_t w = (days + 6) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

int DateTime::GetDayOfYear() const {
    CivilTime c;
    if (!GetCivil(c)) return -1;
    return static_cast<int>(DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) -
                            DaysFromCivil(c.year, 1, 1)) +
           1;
}

std::string DateTime::Format(const char* pattern) const {
    CivilTime c;
    if (!GetCivil(c) || pattern == nullptr) return {};
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_wday = GetDayOfWeek() - 1;
    tm.tm_yday = GetDayOfYear() - 1;
    // Leaves daylight saving to the C library.
    tm.tm_isdst = -1;
    char buf[512];
    const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    // The locale's text is used when it converts to UTF-8; otherwise the pattern is formatted
    // again below.
    if (std::optional<std::string> utf8 = TimeTextToUtf8(std::string_view(buf, n))) return *std::move(utf8);
    // Names that no conversion reads are written as the C locale writes them, in ASCII, rather than broken.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) return {};
    return std::string(buf, strftime_l(buf, sizeof buf, pattern, &tm, cLocale));
}

DateTime DateTime::FromTm(const std::tm& tm) {
    return DateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTime DateTime::FromTimeT(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // Converts to local time, so the result depends on the process time zone.
    if (localtime_r(&t, &tm) == nullptr) return Invalid();
    return FromTm(tm);
}

bool DateTime::ToTimeT(int64_t& seconds) const {
    CivilTime c;
    if (!GetCivil(c)) return false;
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // -1 lets mktime decide whether daylight saving applies to this local time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    seconds = static_cast<int64_t>(t);
    return true;
}

}  // namespace tw
