// The six thousands/decimal separator formats that every dialog offering a separator choice shows.
#pragma once

#include <array>
#include <string>

struct SeparatorFormat {
    const char* text;       // the row as the list shows it
    const char* thousands;  // `TAUSEND`
    const char* decimal;    // `DECIMAL`
};

// In list order: the index is the row number.
const std::array<SeparatorFormat, 6>& SeparatorFormats();

// The first row whose pair equals the definition's pair exactly, or -1 when none does (the list is then
// left without a selection).
int SeparatorFormatRow(const std::string& thousands, const std::string& decimal);

// The pair a row stores. Row 1 and no selection (-1, or any row outside the table) both store the empty
// thousands separator and ",".
void TakeSeparatorFormat(int row, std::string& thousands, std::string& decimal);
