// Rule translation (placeholders to capturing groups) and the extraction of a quotation by a rule.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "retrieval/RegExpRule.h"

class CKurs;

// The capturing group of each quotation field in a translated rule; -1 when the rule has none.
struct RegExpGroups {
    int day = -1;
    int month = -1;
    int year = -1;
    int hour = -1;
    int minute = -1;
    int open = -1;
    int close = -1;
    int high = -1;
    int low = -1;
    int volume = -1;

    bool HasDate() const { return day >= 0 && month >= 0; }
    bool HasTime() const { return hour >= 0 && minute >= 0; }
    bool operator==(const RegExpGroups&) const = default;
};

// The number of "(" at or before `position` that do not follow a backslash.
int CountUnescapedParens(std::string_view text, std::ptrdiff_t position);

// Translates a rule in place: each of the quotation placeholders ("[&day]", "[&month]", ...,
// "[&quotation_close]", "[&volume]", "[&dummyvalue]") becomes one capturing group, and `groups` gets the
// group number of the first occurrence of each. The separators go into the value groups' character
// classes as they stand. Other text, "[&symbol]" included, is kept.
void BuildImportFormatRegExp(std::string& rule, RegExpGroups& groups, std::string_view decimal,
                             std::string_view thousands);

// `text` escaped so that a regular expression matches it literally and it adds no group.
std::string EscapeRegExpLiteral(std::string_view text);
// Puts `symbol`, escaped, in place of every "[&symbol]" of a translated import expression.
void ReplaceImportSymbol(std::string& expression, std::string_view symbol);

// Extracts one quotation from `text` by the translated rule `expression`. The quotation's date comes in
// as the reference time; its values and its date are replaced by what the match holds. Without
// `quotationRequired` a rule without a close group may succeed. `matchStart` and `matchLength` give the
// whole match. `status` and `errorText` (at most 259 characters) say why it failed. The search ends with
// status 1 and the budget's text when `budget` ends it.
bool RegExpGetQuotation(std::string_view text, CKurs& quotation, std::string_view expression,
                        const RegExpGroups& groups, bool ignoreCase, bool quotationRequired, int& matchStart,
                        int& matchLength, std::string_view thousands, std::string_view decimal, int& status,
                        std::string& errorText, const RegExpBudget& budget = RegExpBudget());

// RegExpGetQuotation over the whole page file (NUL bytes read as blanks), with a close group required.
// A file that cannot be read gives status 6.
bool RegExpGetQuotationFile(const std::filesystem::path& pageFile, CKurs& quotation, std::string_view expression,
                            const RegExpGroups& groups, bool ignoreCase, int& matchStart, int& matchLength,
                            std::string_view thousands, std::string_view decimal, int& status,
                            std::string& errorText, const RegExpBudget& budget = RegExpBudget());

// The text of group `group` of the first match of `expression` in `text`; true only when the match has
// that group. `matchStart` is -1 and `matchLength` 0 unless there is a match.
bool RegExpMatchGroup(std::string_view text, std::string_view expression, bool ignoreCase, int group,
                      std::string& groupText, int& matchStart, int& matchLength, int& status,
                      std::string& errorText, const RegExpBudget& budget = RegExpBudget());
