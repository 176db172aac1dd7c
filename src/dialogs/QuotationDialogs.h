// The small quotation dialogs without their windows: each holds the values its opener sets and reads
// back after OK; none changes the portfolio itself.
#pragma once

#include <optional>
#include <string>

#include "model/Kurs.h"
#include "platform/DateTime.h"

// The day of `date` at the clock time of `time`, milliseconds 0; invalid when either is invalid or the two
// cannot be combined.
tw::DateTime CombineDateAndTime(const tw::DateTime& date, const tw::DateTime& time);

// A quotation value's text as "Item quotation" shows it: up to 15 significant digits.
std::string FormatQuotationValue(double value);
// A quotation value's text read with the user's decimal separator: a number and nothing but blanks around
// it; none for any other text ("Please enter a number." keeps the dialog open).
std::optional<double> ParseQuotationValue(const std::string& text);

// "Item quotation": one quotation of an item, added or corrected by hand.
class KursForm {
public:
    std::string itemName;
    tw::DateTime date{0.0};  // only its day counts
    tw::DateTime time{0.0};  // only its clock time counts
    double close = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double volume = 0;

    // Sets the date and the time field to the moment.
    void SetDateTime(const tw::DateTime& moment);
    tw::DateTime GetDateTime() const { return CombineDateAndTime(date, time); }
    // What the time field shows once the user has picked the day `date`: the current full hour for today,
    // 20:00:00 for any other day.
    static tw::DateTime TimeForPickedDate(const tw::DateTime& date, const tw::DateTime& now);
    // The quotation the dialog holds.
    CKurs Quotation() const { return CKurs(GetDateTime(), close, open, high, low, volume); }
};

// "Update items' quotations for date...": the moment for which the selected items are updated.
class UpdateQuotationOnForm {
public:
    tw::DateTime date{0.0};
    tw::DateTime time{0.0};

    // The moment proposed at `now`: the previous weekday (Friday for a Monday, a Saturday or a Sunday) at
    // 20:00:00.
    static tw::DateTime DefaultMoment(const tw::DateTime& now);
    tw::DateTime Moment() const { return CombineDateAndTime(date, time); }
};
