// The columns of an item page's list: their widths and how long a cell's text may be.
//
// The widths come from the value "Columns" of the page's own settings section, which the program reads but
// never writes: someone who wants other widths puts them there. Without it, a column is as wide as its
// heading and its widest cell need.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tw {
class RegistryStore;
}

// As many widths as `defaults` holds (comma-separated integers); each is taken from the stored text when
// that has a non-negative number in its place, else from `defaults`.
std::vector<int> ParsePageColumnWidths(const std::string& stored, const std::string& defaults);

// The widths stored under `section` (below the program's key) for `columns` columns; a column without a
// non-negative number in its place there (or without any stored value) has none.
std::vector<std::optional<int>> ReadStoredPageColumnWidths(const tw::RegistryStore& store, const std::string& section,
                                                           size_t columns);

// A cell's text cut to the longest a list cell shows (255 bytes), at a character's start, never inside one.
std::string CutCellText(std::string text);
