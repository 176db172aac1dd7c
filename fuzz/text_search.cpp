// Text search for a value after a text, in the semi-HTML form and in the page as it is.
// Input: the text before the value, thousands and decimal separators, tags and numbers to skip, the case
// flag, one per line; then the page.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "retrieval/filtering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::Fields in(data, size);
    const std::string before(in.Line());
    const std::string thousands(in.Line());
    const std::string decimal(in.Line());
    const int tags = in.Number(8);
    const int numbers = in.Number(8);
    const bool ignoreCase = in.Number(2) == 1;
    const std::string page(in.Rest());
    int status = 0;
    std::string error;
    const long double semi =
        SearchQuotationSemiHtmlPage(page, before, thousands, decimal, tags, numbers, ignoreCase, status, error);
    tw::fuzz::Check(status == 0 || semi == 0, "a failed search gives 0");
    const long double text = SearchQuotationTextPage(page, before, thousands, decimal, numbers, ignoreCase, status, error);
    tw::fuzz::Check(status == 0 || text == 0, "a failed search gives 0");
    return 0;
}
