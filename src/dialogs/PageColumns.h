// The columns of an item page's list: their widths and how long a cell's text may be.
//
// The widths come from the value "Columns" of the page's own settings
// section, which the program reads but never writes: someone who wants other widths puts them there.
#pragma once

#include <string>
#include <vector>

namespace tw {
class RegistryStore;
}

// As many widths as `defaults` holds (comma-separated integers); each is taken from the stored text when
// that has a non-negative number in its place, else from `defaults`.
std::vector<int> ParsePageColumnWidths(const std::string& stored, const std::string& defaults);

// The widths stored under `section` (below the program's key), or `defaults` when there are none.
std::vector<int> ReadPageColumnWidths(const tw::RegistryStore& store, const std::string& section,
                                      const std::string& defaults);

// A cell's text cut to the longest a list cell shows (255 bytes), at a character's start, never inside one.
std::string CutCellText(std::string text);
