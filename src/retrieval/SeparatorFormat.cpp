/*
 * Keeps the six separator formats in one static table whose index is the list row, and maps a
 * thousands/decimal pair to its row and a row back to its pair.
 */
#include "retrieval/SeparatorFormat.h"

const std::array<SeparatorFormat, 6>& SeparatorFormats() {
    static const std::array<SeparatorFormat, 6> formats = {{
        {"9.999,99", ".", ","},
        {" 9999,99", "", ","},
        {"9,999.99", ",", "."},
        {" 9999.99", "", "."},
        {"9'999.99", "'", "."},
        {"9'999,99", "'", ","},
    }};
    return formats;
}

int SeparatorFormatRow(const std::string& thousands, const std::string& decimal) {
    const auto& formats = SeparatorFormats();
    for (int row = 0; row < static_cast<int>(formats.size()); ++row) {
        if (thousands == formats[row].thousands && decimal == formats[row].decimal) return row;
    }
    return -1;
}

void TakeSeparatorFormat(int row, std::string& thousands, std::string& decimal) {
    const auto& formats = SeparatorFormats();
    // Any row outside the table, -1 included, falls back to row 1; e.g. row 7 stores "" and ",".
    if (row < 0 || row >= static_cast<int>(formats.size())) row = 1;
    thousands = formats[row].thousands;
    decimal = formats[row].decimal;
}
