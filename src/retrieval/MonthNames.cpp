/*
 * Maps months to the lower-case names written into URLs, and names read on pages back to months.
 * MonthName indexes one of six fixed twelve-entry tables by table and month. MonthFromName folds
 * the text's case and tries each month's list of spellings in calendar order, stopping at the
 * first spelling the text is a prefix of, so a short text resolves to the earliest month it fits.
 */
#include "retrieval/MonthNames.h"

#include <array>
#include <initializer_list>

#include "retrieval/TextFold.h"

namespace {

using Names = std::array<std::string_view, 12>;

// "ä" is C3 A4 in UTF-8; "março" is written without its cedilla here.
constexpr Names kShortEnglish = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr Names kShortGerman = {"jan", "feb", "m\xC3\xA4r", "apr", "mai", "jun",
                                "jul", "aug", "sep", "okt", "nov", "dez"};
constexpr Names kShortPortuguese = {"jan", "fev", "mar", "abr", "mai", "jun",
                                    "jul", "ago", "set", "out", "nov", "dez"};
constexpr Names kLongEnglish = {"january", "february", "march",     "april",   "may",      "june",
                                "july",    "august",   "september", "october", "november", "december"};
constexpr Names kLongGerman = {"januar", "februar", "m\xC3\xA4rz", "april",   "mai",      "juni",
                               "juli",   "august",  "september",   "oktober", "november", "dezember"};
constexpr Names kLongPortuguese = {"janeiro", "fevereiro", "marco",    "abril",   "maio",     "junho",
                                   "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

// Names read from pages, month by month in the order they are tried. A spelling with "ä" or "ç" comes in
// Windows-1252 (E4, E7) and right after it in UTF-8 (C3 A4, C3 A7).
const std::array<std::initializer_list<std::string_view>, 12> kReadNames = {{
    {"jan", "january", "januar", "janeiro"},
    {"feb", "fev", "february", "februar", "fevereiro"},
    {"mar", "m\xE4r", "m\xC3\xA4r", "march", "m\xE4rz", "m\xC3\xA4rz", "mar\xE7o", "mar\xC3\xA7o"},
    {"apr", "abr", "april", "abril"},
    {"may", "mai", "maio"},
    {"jun", "june", "juni", "junho"},
    {"jul", "july", "juli", "julho"},
    {"aug", "ago", "august", "agosto"},
    {"sep", "set", "september", "setembro"},
    {"oct", "okt", "out", "october", "oktober", "outubro"},
    {"nov", "november", "novembro"},
    {"dec", "dez", "december", "dezember", "dezembro"},
}};

}  // namespace

std::string_view MonthName(MonthNameTable table, int month) {
    // Months outside 1-12 give an empty view before any table is indexed, so the index below is
    // always 0-11.
    if (month < 1 || month > 12) return {};
    const auto index = static_cast<std::size_t>(month - 1);
    switch (table) {
        case MonthNameTable::ShortEnglish: return kShortEnglish[index];
        case MonthNameTable::ShortGerman: return kShortGerman[index];
        case MonthNameTable::ShortPortuguese: return kShortPortuguese[index];
        case MonthNameTable::LongEnglish: return kLongEnglish[index];
        case MonthNameTable::LongGerman: return kLongGerman[index];
        case MonthNameTable::LongPortuguese: return kLongPortuguese[index];
    }
    // Reached only for a table value that none of the enumerators names.
    return {};
}

int MonthFromName(std::string_view text) {
    // An empty text would be a prefix of every name and so give January; it is refused first.
    if (text.empty()) return 0;
    const std::string folded = FoldCase(text);
    for (std::size_t m = 0; m < kReadNames.size(); ++m) {
        for (std::string_view name : kReadNames[m]) {
            // The text must be a prefix of the name, not the other way round: "ma" gives 3 from
            // "mar" before May is tried, "ju" gives 6 from "jun", and "januaryx", longer than
            // every name, gives 0.
            if (name.starts_with(folded)) return static_cast<int>(m) + 1;
        }
    }
    return 0;
}
