/*
 * Looks up a calculator program, a help page and whether a display is present, using only the file
 * system and the environment passed in. FindCalculator walks the PATH folders for each name of
 * CalculatorCandidates in turn, HelpPagePath checks two help folders relative to the program
 * folder, and HasDisplay reads three environment variables.
 */
#include "shell/DesktopPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// S_ISREG rules out directories, which can carry execute permission too; access then checks that
// this process may run the file.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const std::vector<std::string>& CalculatorCandidates() {
    static const std::vector<std::string> names = {"gnome-calculator", "kcalc",     "qalculate-qt",
                                                   "qalculate-gtk",    "galculator", "mate-calc",
                                                   "speedcrunch",      "xcalc"};
    return names;
}

std::string FindCalculator(const tw::EnvLookup& env) {
    const std::optional<std::string> path = env("PATH");
    if (!path) return {};
    // Names form the outer loop, so an earlier name in the list wins over a later one even when
    // the later one sits in an earlier PATH folder.
    for (const std::string& name : CalculatorCandidates()) {
        size_t start = 0;
        // The "<=" visits a trailing empty entry: "/usr/bin:" gives "/usr/bin", then "", which is
        // skipped.
        while (start <= path->size()) {
            size_t end = path->find(':', start);
            if (end == std::string::npos) end = path->size();
            const std::string folder = path->substr(start, end - start);
            // An empty or relative entry would find programs in whatever folder we were started from.
            if (!folder.empty() && folder[0] == '/') {
                const std::string candidate = folder + "/" + name;
                if (IsExecutableFile(candidate)) return candidate;
            }
            start = end + 1;
        }
    }
    return {};
}

std::string HelpPagePath(const std::string& programFolder, const std::string& page) {
    if (programFolder.empty()) return {};
    // The folder beside the program is tried first, then share/tickwise/help one level above it.
    for (const std::string& folder : {programFolder + "/help/", programFolder + "/../share/tickwise/help/"}) {
        if (IsRegularFile(folder + page)) return folder + page;
    }
    return {};
}


bool HasDisplay(const tw::EnvLookup& env) {
    // A variable that is set but empty does not count as a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const std::optional<std::string> value = env(name);
        if (value && !value->empty()) return true;
    }
    return false;
}
