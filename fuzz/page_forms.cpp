// The page forms: a downloaded page turned into its semi-HTML and its text-only form.
#include <cstdint>
#include <string_view>

#include "retrieval/filtering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    (void)HtmlToSemiHtml(page);
    (void)HtmlToTextOnly(page);
    return 0;
}
