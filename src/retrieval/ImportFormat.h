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
bool ImportQuotationsRegExp(const std::filesystem::path& file, std::vector<std::unique_ptr<CKurs>>& quotations,
                            std::string_view expression, const RegExpGroups& groups, bool readDate, bool readTime,
                            bool ignoreCase, std::string_view thousands, std::string_view decimal, int& status,
                            std::string& errorText, const tw::DateTime& now);

// The same over a text already in memory (NUL bytes count as they stand).
bool ImportQuotationsRegExpText(std::string_view text, std::vector<std::unique_ptr<CKurs>>& quotations,
                                std::string_view expression, const RegExpGroups& groups, bool readDate,
                                bool readTime, bool ignoreCase, std::string_view thousands,
                                std::string_view decimal, int& status, std::string& errorText,
                                const tw::DateTime& now);
