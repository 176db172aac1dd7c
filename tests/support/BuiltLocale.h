// A locale of the system's own sources built for a test, to see texts the C library writes in a codeset
// other than UTF-8 (the sources and codesets come with the package locales).
#pragma once

#include <string>

#include "support/ScratchFolder.h"

namespace tw::test {

// The locale `source` (as "ru_RU") in the codeset of `charmap` (a name of the system's, as "KOI8-R", or the
// path of a charmap file), built into a folder of its own and in force for every category, as the program
// sets it at start, while it lives; then the C locale is back. Ok() is false where it cannot be built;
// Output() then says why.
class BuiltLocale {
public:
    BuiltLocale(const std::string& source, const std::string& charmap);
    ~BuiltLocale();
    BuiltLocale(const BuiltLocale&) = delete;
    BuiltLocale& operator=(const BuiltLocale&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Output() const { return m_output; }

private:
    ScratchFolder m_folder;
    std::string m_output;
    bool m_ok = false;
};

}  // namespace tw::test
