// Matching a historical quotation list against the translated data format, line after line.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "retrieval/RegExpExtraction.h"

class CKurs;

// Applies `expression` again and again over the file and appends one new quotation per match to
// `quotations`, in file order. The day, month and year groups are read only with `readDate`, hour and
// minute only with `readTime`; a part that a line does not set keeps the value of the line before
// (at first day 30, the month and year of `now`, 20:00). Returns true when the end of the file was
// reached without a failed match; an import normally ends at the first search that finds no further line
// (status 1). Quotations appended before a failure stay in the list. The file is matched in its own
// encoding (retrieval/PageEncoding.h): the expression and the separators are brought to it.
//
// The whole import is one search: all its lines share `budget` (by default an allowance of its own from the
// call on), so a format that is costly on every line cannot cost its allowance once per line. When the
// budget ends it (its time, or its cancel request), the import fails with the budget's text
// (RegExpFileStopText, status 1) and takes back every quotation it appended: a list cut off at some line would
// otherwise be stored as if it were the whole list.
bool ImportQuotationsRegExp(const std::filesystem::path& file, std::vector<std::unique_ptr<CKurs>>& quotations,
                            std::string_view expression, const RegExpGroups& groups, bool readDate, bool readTime,
                            bool ignoreCase, std::string_view thousands, std::string_view decimal, int& status,
                            std::string& errorText, const tw::DateTime& now,
                            const RegExpBudget& budget = RegExpBudget());

// The same over a text already in memory (NUL bytes count as they stand).
bool ImportQuotationsRegExpText(std::string_view text, std::vector<std::unique_ptr<CKurs>>& quotations,
                                std::string_view expression, const RegExpGroups& groups, bool readDate,
                                bool readTime, bool ignoreCase, std::string_view thousands,
                                std::string_view decimal, int& status, std::string& errorText,
                                const tw::DateTime& now, const RegExpBudget& budget = RegExpBudget());
