// Placeholder expansion of URLs and rules: item placeholders with and without escaping, and date
// placeholders with an offset. Input: name, symbol, offset, one per line; then the template.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "retrieval/Placeholders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::Fields in(data, size);
    const std::string name(in.Line());
    const std::string symbol(in.Line());
    const int offset = in.Number(40) - 5;
    const std::string_view templ = in.Rest();
    std::string dest;
    for (const bool escape : {false, true}) {
        ExpandItemPlaceholders(templ, dest, name, symbol, escape);
        tw::fuzz::Check(dest.size() <= kUrlTextMax, "an expansion is cut at its limit");
    }
    tw::DateTime date(2026, 1, 15, 12, 30, 0);
    ExpandDatePlaceholders(templ, dest, date, offset);
    tw::fuzz::Check(dest.size() <= kUrlTextMax, "an expansion is cut at its limit");
    tw::DateTime invalid = tw::DateTime::Invalid();
    ExpandDatePlaceholders(templ, dest, invalid, offset, 64);
    tw::fuzz::Check(dest.size() <= 64, "an expansion is cut at its limit");
    return 0;
}
