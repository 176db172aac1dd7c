// The order of a sorted combo box or list: by text without regard to letter case, entries with equal
// texts in the order they were added.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "retrieval/TextFold.h"

inline bool ComboLess(const std::string& a, const std::string& b) { return FoldCase(a) < FoldCase(b); }

// Sorts `entries` by `text(entry)` as a sorted combo box shows them.
template <class T, class Text>
void SortAsCombo(std::vector<T>& entries, Text text) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const T& a, const T& b) { return ComboLess(text(a), text(b)); });
}

inline void SortAsCombo(std::vector<std::string>& entries) {
    SortAsCombo(entries, [](const std::string& s) -> const std::string& { return s; });
}
