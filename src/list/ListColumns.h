// The portfolio list's thirteen columns and its view options: titles, widths, order, sort column,
// percent or nominal changes, decimals and the time frame, as the "ListView" section of the registry
// keeps them, and the commands that show and hide columns or pick the time frame.
#pragma once

#include <array>
#include <string>

#include "platform/Registry.h"

namespace listview {

inline constexpr int kColumnCount = 13;

struct ColumnInfo {
    int titleId;        // string-table number of the header text
    int defaultWidth;   // the width of a fresh installation; 0 hides the column
    int fallbackWidth;  // for a missing number in the stored widths, and for a column shown again
    bool rightAligned;
    bool statusColored; // the text takes the row's status colour
};

const ColumnInfo& Column(int column);

// The column whose visibility a show/hide command toggles; -1 for any other id.
int ColumnOfCommand(int id);
// The days a time-frame command selects (-1 for "Max"); 0 for any other id.
int TimeFrameDaysOfCommand(int id);
bool IsTimeFrameCommand(int id);

struct ListViewOptions {
    std::array<int, kColumnCount> widths{};  // by column index; 0 hides a column
    std::array<int, kColumnCount> order{};   // the column index shown at each position
    // Whether the widths were stored; if not, the window fits its shown columns to what they show.
    bool widthsStored = false;
    int sortColumn = 0;
    bool sortReverse = true;
    bool procentualValue = true;
    int decimalCases = 2;
    int timeFrameDays = 365;

    // The options of a fresh installation.
    static ListViewOptions Defaults();

    bool IsColumnShown(int column) const { return widths[column] > 0; }
    // Hides a shown column, shows a hidden one at its fallback width.
    void ToggleColumn(int column);
    // The time-frame command for `days`: hides the column when it shows these days already (false), else
    // sets the days and shows the column (true: the rows must be computed again).
    bool ChooseTimeFrame(int days);
    // The check mark of a time-frame command.
    bool IsTimeFrameChecked(int days) const {
        return IsColumnShown(8) && timeFrameDays == days;
    }
};

// "ColumnsXWidth": up to 13 comma-separated decimal numbers; a missing one takes the fallback width, one
// that is no number reads as 0.
std::array<int, kColumnCount> ParseColumnWidths(const std::string& text);
// "ColumnsXOrder": position i takes the i-th number, or i when there is none.
std::array<int, kColumnCount> ParseColumnOrder(const std::string& text);
// "%i" followed by ",%i" for each further number.
std::string FormatColumnList(const std::array<int, kColumnCount>& values);
// Whether an order names each column exactly once (else the list shows the columns in index order).
bool IsCompleteOrder(const std::array<int, kColumnCount>& order);

tw::RegPath ListViewSection();
ListViewOptions LoadListViewOptions(const tw::RegistryStore& store);
bool SaveListViewOptions(tw::RegistryStore& store, const ListViewOptions& options);

}  // namespace listview
