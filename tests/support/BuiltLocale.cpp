#include "support/BuiltLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "support/ToolRunner.h"

namespace tw::test {

BuiltLocale::BuiltLocale(const std::string& source, const std::string& charmap) {
    const std::string name = source + "." + std::filesystem::path(charmap).filename().string();
    // -c: a character of the sources that the codeset lacks is written as the sources say to.
    m_output = RunTool("/usr/bin/localedef", {"-c", "-i", source, "-f", charmap, m_folder.File(name)}, {},
                       m_folder.Path())
                   .output;
    setenv("LOCPATH", m_folder.Path().c_str(), 1);
    m_ok = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

BuiltLocale::~BuiltLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace tw::test
