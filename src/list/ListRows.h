// What one row of the portfolio list shows: the thirteen cell texts, the icon and the figures the row's
// colours and status texts come from, computed from an item at a given "now". Also the status-bar texts
// of the list and the shortening of cell texts that do not fit their column.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/Color.h"
#include "list/ListColumns.h"
#include "model/ItemId.h"
#include "platform/DateTime.h"

class CSekuro;

namespace listview {

using tw::Color;
using tw::Rgb;

// The row icons.
enum RowIcon { kIconUnchanged = 0, kIconFallen = 1, kIconRisen = 2, kIconWarningOffset = 3, kIconCash = 6 };

// How a status cell is coloured.
enum class StatusTone { kNormal, kRisen, kFallen };

struct RowSettings {
    bool percent = true;
    int decimalCases = 2;
    int timeFrameDays = 365;
};

// One row as shown, with what the row hooks answer.
struct ListRow {
    ItemId id = kNoItem;
    std::array<std::string, kColumnCount> cells;
    int icon = kIconUnchanged;
    Color color = Rgb(255, 0, 0);   // the colour dot
    StatusTone tone = StatusTone::kNormal;
    bool bold = false;               // the investment-history item
    bool dark = false;               // the two built-in items
    // When the row's figures next change with the clock alone: the earliest quotation or transaction of the
    // item dated after the row's "now" (none: nothing is dated ahead).
    std::optional<tw::DateTime> due;
};

// The row of `item` at `now`.
ListRow ComputeRow(const CSekuro& item, const RowSettings& settings, const tw::DateTime& now);

// "Last Update": "%H:%M" today, "%A   %H:%M" one to six calendar days back, else "%x   %H:%M".
std::string LastUpdateText(const tw::DateTime& quotation, const tw::DateTime& now);
// Calendar days from the quotation's day to now's day.
long long CalendarDaysBack(const tw::DateTime& quotation, const tw::DateTime& now);
// Whole days between two quotations, one more when the remaining hours are 10 or more; 0 when either
// date is missing.
long long CoveredDays(const tw::DateTime& later, const tw::DateTime& earlier);
// A change over `days` days in days, months or years; `signedFormat` formats a nominal value.
std::string ChangeText(double value, long long days, bool percent, const std::string& signedFormat);
// The price format ("%3.2lf") and the signed format ("%+3.2lf") for a number of decimals.
std::string PriceFormat(int decimals);
std::string SignedFormat(int decimals);
// Whether one of the item's three limit warnings holds at `close`.
bool HasLimitWarning(const CSekuro& item, double close);

// The figures of the total-investment text.
struct TotalInvestment {
    double total = 0;
    bool valid = false;
    double sinceFirst = 0;
    double sinceFirstPercent = 0;
    bool hasLast = false;
    double sinceLast = 0;
    double sinceLastPercent = 0;
};
std::string TotalInvestmentText(const TotalInvestment& t, bool percent);
// The selection's status text: its value and share of the total, or "Ready" for a value of 0 or less.
std::string SelectionText(double value, double total);

// The most characters of a cell that are ever drawn: a longer text (a name from someone else's file) is
// cut to them before it is shortened to its column.
inline constexpr size_t kMaxDrawnCellCharacters = 259;
std::string_view CutCellText(std::string_view text);

// `text` itself when it fits `columnWidth` with `offset`, else its longest beginning (one character at
// least) followed by "..." that does. `width` measures a text in the units of the column width.
std::string MakeShortString(std::string_view text, int columnWidth, int offset,
                            const std::function<int(std::string_view)>& width);

}  // namespace listview
