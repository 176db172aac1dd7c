// The import formats of a historical import: a data format translated and applied line after line.
// Input: the format, thousands and decimal separators, flags for date, time and case, one per line; then
// the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/Kurs.h"
#include "retrieval/ImportFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::Fields in(data, size);
    std::string format(in.Line());
    const std::string thousands(in.Line());
    const std::string decimal(in.Line());
    const int flags = in.Number(8);
    const std::string_view text = in.Rest();

    RegExpGroups groups;
    BuildImportFormatRegExp(format, groups, decimal, thousands);
    std::vector<std::unique_ptr<CKurs>> quotations;
    int status = 0;
    std::string error;
    ImportQuotationsRegExpText(text, quotations, format, groups, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                               thousands, decimal, status, error, tw::DateTime(2026, 1, 15, 12, 0, 0));
    // Every search moves at least one byte on.
    tw::fuzz::Check(quotations.size() <= text.size(), "no more quotations than bytes");
    return 0;
}
