// The exchange-rate item dialog without its window: two currencies (or metals) chosen from the built-in
// table, from which the document makes an item that converts quotations of the first into the second.
#pragma once

#include <array>
#include <string>
#include <vector>

class CurrencyExchangeItemForm {
public:
    static constexpr int kCurrencies = 159;
    // The table: each entry a currency's English name and its code in parentheses, alphabetical.
    static const std::array<const char*, kCurrencies>& Currencies();
    // The entries as the sorted combo boxes show them.
    static const std::vector<std::string>& SortedEntries();
    // The first entry of SortedEntries() that begins with `prefix` (letter case ignored); -1 for none.
    static int FindEntry(const std::string& prefix);

    CurrencyExchangeItemForm();

    // The combos' texts; after OK each is exactly one entry. Opening chooses U.S. Dollar into Euro.
    std::string m_strFrom;
    std::string m_strInto;
};
