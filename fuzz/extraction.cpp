// Rule translation and extraction: a rule with quotation placeholders translated into a regular expression
// and matched against a page. Input: the rule, thousands and decimal separators, the case flag, one per
// line; then the page.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/Kurs.h"
#include "retrieval/RegExpExtraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::Fields in(data, size);
    std::string rule(in.Line());
    const std::string thousands(in.Line());
    const std::string decimal(in.Line());
    const bool ignoreCase = in.Number(2) == 1;
    const std::string_view page = in.Rest();

    RegExpGroups groups;
    BuildImportFormatRegExp(rule, groups, decimal, thousands);
    ReplaceImportSymbol(rule, "B[A]S.DE");
    CKurs quotation(tw::DateTime(2026, 1, 15, 12, 0, 0), 0);
    int start = 0, length = 0, status = 0;
    std::string error;
    const bool found = RegExpGetQuotation(page, quotation, rule, groups, ignoreCase, false, start, length, thousands,
                                          decimal, status, error);
    tw::fuzz::Check(!found || (start >= 0 && length >= 0 && static_cast<size_t>(start) + length <= page.size()),
                    "a match lies inside the page");
    tw::fuzz::Check(error.size() <= 259, "an error text is at most 259 characters");
    std::string group;
    RegExpMatchGroup(page, rule, ignoreCase, 1, group, start, length, status, error);
    return 0;
}
