#include "dialogs/QuotationDialogs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

tw::DateTime CombineDateAndTime(const tw::DateTime& date, const tw::DateTime& time) {
    tw::CivilTime d;
    tw::CivilTime t;
    if (!date.GetCivil(d) || !time.GetCivil(t)) return tw::DateTime::Invalid();
    tw::DateTime moment;
    if (!moment.SetDateTime(d.year, d.month, d.day, t.hour, t.minute, t.second)) return tw::DateTime::Invalid();
    return moment;
}

std::string FormatQuotationValue(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::optional<double> ParseQuotationValue(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || (errno == ERANGE && std::isinf(value))) return std::nullopt;
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

void KursForm::SetDateTime(const tw::DateTime& moment) {
    date = moment;
    time = moment;
}

tw::DateTime KursForm::TimeForPickedDate(const tw::DateTime& date, const tw::DateTime& now) {
    const bool today =
        date.GetYear() == now.GetYear() && date.GetMonth() == now.GetMonth() && date.GetDay() == now.GetDay();
    tw::DateTime t;
    t.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), today ? now.GetHour() : 20, 0, 0);
    return t;
}

tw::DateTime UpdateQuotationOnForm::DefaultMoment(const tw::DateTime& now) {
    tw::DateTime day = now.AddDays(-1);
    // 1 is Sunday, 7 Saturday.
    while (day.GetDayOfWeek() == 1 || day.GetDayOfWeek() == 7) day = day.AddDays(-1);
    tw::DateTime moment;
    moment.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 20, 0, 0);
    return moment;
}
