// Reading the fields of a rule's match: whole numbers of date parts, years and value groups.
#pragma once

#include <string>
#include <string_view>

class RegExpRule;

namespace regexp_fields {

// A decimal integer at the start of `text` (leading white space skipped, an optional sign, then digits
// up to the first other character), 0 when there are no digits; saturates instead of overflowing.
int ReadInt(std::string_view text);

// Whether a value group reads "N/A" in one of the two spellings a page writes for a missing value.
inline bool IsNotAvailable(std::string_view group) {
    return group.starts_with("N/A") || group.starts_with("n/a");
}

// Two-digit and three-digit years: below 50 in this century, from 50 on in the last one.
inline int ExpandYear(int y) {
    if (y < 50) return y + 2000;
    if (y < 1900) return y + 1900;
    return y;
}

// Reads value group `i` from its start to the end of `subject`. On failure sets `status` to the number
// reading's status and `errorText` to the group's snippet and returns false.
bool ReadValueGroup(const RegExpRule& rule, std::string_view subject, int i, std::string_view thousands,
                    std::string_view decimal, double& value, int& status, std::string& errorText);

// The text of `subject` from the start of group `i` on (empty when the group took no part).
std::string_view FromGroup(const RegExpRule& rule, std::string_view subject, int i);

}  // namespace regexp_fields
