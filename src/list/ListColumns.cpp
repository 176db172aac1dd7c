/*
 * Describes the thirteen list columns and maps menu command ids to a column or a time frame.
 * ListViewOptions holds widths and order indexed by column, with width 0 meaning hidden.
 * LoadListViewOptions fills it from the "ListView" registry section through SplitNumbers and the
 * two parse functions, keeping each value in range. SaveListViewOptions writes the same keys back
 * in one batch, formatting widths and order with FormatColumnList, so a load after a save reads
 * the same numbers.
 */
#include "list/ListColumns.h"

#include <algorithm>

#include <cstdlib>
#include <string_view>
#include <vector>


namespace listview {
namespace {

// Indexed by column number. Each entry gives a string-table title, the default width (0 hides the
// column on a fresh installation, as for columns 1 and 7), the width used when a column is shown
// again, right alignment and status colouring.
constexpr std::array<ColumnInfo, kColumnCount> kColumns = {{
    {40003, 245, 254, false, false},  // Item
    {40040, 0, 75, false, false},     // Category
    {40004, 130, 121, false, false},  // Last Update
    {40005, 87, 83, true, true},      // Last/Close
    {40006, 75, 67, true, false},     // Low
    {40007, 82, 70, true, false},     // High
    {40008, 127, 50, false, true},    // +- Last Day
    {40009, 0, 129, false, false},    // +- Last
    {40041, 153, 143, false, false},  // +- Time Frame
    {40059, 71, 113, true, false},    // # Units Invested
    {40061, 94, 78, true, false},     // Investment
    {40063, 100, 75, true, false},    // +- Investment
    {134, 75, 75, true, false},       // User-defined Value
}};

// The show/hide commands by column; column 8 has the time-frame commands instead.
constexpr std::array<int, kColumnCount> kShowHideCommands = {32888, 32889, 32890, 32891, 32892, 32893, 32894,
                                                             32895, 0,     32897, 32898, 32905, 32933};
// The nine time-frame commands are consecutive ids from this one: 32915 selects 30 days, 32919
// selects 365, and the last selects -1.
constexpr int kTimeFrameFirst = 32915;
constexpr std::array<int, 9> kTimeFrameDays = {30, 60, 90, 180, 365, 730, 1095, 1825, -1};

// A width beyond any screen is a damaged value, not a layout.
constexpr int kMaxWidth = 8000;
// Stored text beyond this many bytes is ignored before splitting.
constexpr size_t kMaxListText = 255;

// The numbers of a comma-separated text, empty pieces skipped; a piece that is no number reads as 0.
std::vector<int> SplitNumbers(const std::string& text) {
    std::vector<int> numbers;
    const std::string_view all = std::string_view(text).substr(0, kMaxListText);
    size_t start = 0;
    // Stops after kColumnCount numbers. The <= lets an empty piece after a trailing comma be
    // visited and skipped. Skipped pieces shift later numbers forward: "245,,130" gives 245 for
    // column 0 and 130 for column 1.
    while (start <= all.size() && numbers.size() < kColumnCount) {
        size_t comma = all.find(',', start);
        if (comma == std::string_view::npos) comma = all.size();
        const std::string piece(all.substr(start, comma - start));
        // strtol reads a leading number and yields 0 when there is none, so "abc" gives 0 and
        // "12px" gives 12.
        if (!piece.empty()) numbers.push_back(static_cast<int>(std::strtol(piece.c_str(), nullptr, 10)));
        start = comma + 1;
    }
    return numbers;
}

const char* const kWidths = "ColumnsXWidth";
const char* const kOrder = "ColumnsXOrder";
// The same numbers as each column's defaultWidth, parsed when the store holds no widths.
const char* const kDefaultWidths = "245,0,130,87,75,82,127,0,153,71,94,100,75";
const char* const kDefaultOrder = "0,1,2,3,4,5,6,7,8,9,10,11,12";

}  // namespace

const ColumnInfo& Column(int column) { return kColumns.at(static_cast<size_t>(column)); }

int ColumnOfCommand(int id) {
    for (int c = 0; c < kColumnCount; ++c)
        if (kShowHideCommands[c] == id && id != 0) return c;
    return -1;
}

bool IsTimeFrameCommand(int id) { return id >= kTimeFrameFirst && id < kTimeFrameFirst + 9; }

int TimeFrameDaysOfCommand(int id) { return IsTimeFrameCommand(id) ? kTimeFrameDays[id - kTimeFrameFirst] : 0; }

ListViewOptions ListViewOptions::Defaults() {
    ListViewOptions o;
    for (int c = 0; c < kColumnCount; ++c) {
        o.widths[c] = kColumns[c].defaultWidth;
        o.order[c] = c;
    }
    return o;
}

void ListViewOptions::ToggleColumn(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // A hidden column comes back at its fallback width, not at the width it had before: column 1
    // shown again gets 75.
    widths[column] = widths[column] < 1 ? kColumns[column].fallbackWidth : 0;
}

bool ListViewOptions::ChooseTimeFrame(int days) {
    if (IsTimeFrameChecked(days)) {
        // Picking the time frame that is already checked hides column 8 and leaves timeFrameDays
        // as it was.
        widths[8] = 0;
        return false;
    }
    timeFrameDays = days;
    if (widths[8] < 1) widths[8] = kColumns[8].fallbackWidth;
    return true;
}

std::array<int, kColumnCount> ParseColumnWidths(const std::string& text) {
    const std::vector<int> numbers = SplitNumbers(text);
    std::array<int, kColumnCount> widths{};
    for (int c = 0; c < kColumnCount; ++c) {
        // A missing number takes fallbackWidth, then every width is held to 0..kMaxWidth. For
        // example, "100" gives column 0 a width of 100 and column 2 a width of 121, and "-5" gives
        // 0.
        const int w = c < static_cast<int>(numbers.size()) ? numbers[c] : kColumns[c].fallbackWidth;
        widths[c] = w < 0 ? 0 : (w > kMaxWidth ? kMaxWidth : w);
    }
    return widths;
}

std::array<int, kColumnCount> ParseColumnOrder(const std::string& text) {
    const std::vector<int> numbers = SplitNumbers(text);
    std::array<int, kColumnCount> order{};
    // Numbers are taken as they stand, so the result may repeat or omit columns; IsCompleteOrder
    // tells whether it can be used.
    for (int i = 0; i < kColumnCount; ++i) order[i] = i < static_cast<int>(numbers.size()) ? numbers[i] : i;
    return order;
}

std::string FormatColumnList(const std::array<int, kColumnCount>& values) {
    std::string text;
    for (int i = 0; i < kColumnCount; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

bool IsCompleteOrder(const std::array<int, kColumnCount>& order) {
    std::array<bool, kColumnCount> seen{};
    for (int c : order) {
        // Any index out of range or seen twice rejects the order: "0,0,2,..." fails at the second
        // 0.
        if (c < 0 || c >= kColumnCount || seen[c]) return false;
        seen[c] = true;
    }
    return true;
}

tw::RegPath ListViewSection() { return tw::RegPath::Root().Child("ListView"); }

ListViewOptions LoadListViewOptions(const tw::RegistryStore& store) {
    const tw::RegPath key = ListViewSection();
    ListViewOptions o;
    // Starts as the default text, which is what gets parsed when the store leaves it untouched;
    // widthsStored keeps what GetString returned.
    std::string widths = kDefaultWidths;
    o.widthsStored = store.GetString(key, kWidths, widths);
    o.widths = ParseColumnWidths(widths);
    o.order = ParseColumnOrder(store.GetStringOr(key, kOrder, kDefaultOrder));
    o.sortColumn = store.GetInt(key, "SortColumn", 0);
    o.sortReverse = store.GetInt(key, "SortReverse", 1) != 0;
    o.procentualValue = store.GetInt(key, "ProcentualValue", 1) != 0;
    // "One decimal less" and "more" work within 0 to 6; a value from outside would leave one of them
    // enabled and doing nothing.
    o.decimalCases = std::clamp(store.GetInt(key, "DecimalCases", 2), 0, 6);
    o.timeFrameDays = store.GetInt(key, "TimeFrameDays", 365);
    return o;
}

bool SaveListViewOptions(tw::RegistryStore& store, const ListViewOptions& o) {
    const tw::RegPath key = ListViewSection();
    tw::RegistryBatch batch;
    batch.SetString(key, kWidths, FormatColumnList(o.widths));
    batch.SetString(key, kOrder, FormatColumnList(o.order));
    batch.SetDword(key, "SortColumn", static_cast<uint32_t>(o.sortColumn));
    batch.SetDword(key, "SortReverse", o.sortReverse ? 1 : 0);
    batch.SetDword(key, "ProcentualValue", o.procentualValue ? 1 : 0);
    batch.SetDword(key, "DecimalCases", static_cast<uint32_t>(o.decimalCases));
    batch.SetDword(key, "TimeFrameDays", static_cast<uint32_t>(o.timeFrameDays));
    return store.Apply(batch);
}

}  // namespace listview
