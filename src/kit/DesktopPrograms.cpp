#include "kit/DesktopPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    for (const std::string& name : CalculatorCandidates()) {
        size_t start = 0;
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
    for (const std::string& folder : {programFolder + "/help/", programFolder + "/../share/tickwise/help/"}) {
        if (IsRegularFile(folder + page)) return folder + page;
    }
    return {};
}


bool HasDisplay(const tw::EnvLookup& env, const std::string& platformOption) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::optional<std::string> value = env(name);
        if (value && !value->empty()) return true;
    }
    // Qt takes the platform from the command line before the environment. A platform such as "xcb"
    // still needs its display server; only the ones that draw into memory do without.
    std::optional<std::string> platforms = platformOption;
    if (platformOption.empty()) platforms = env("QT_QPA_PLATFORM");
    if (!platforms) return false;
    size_t start = 0;
    while (start <= platforms->size()) {
        size_t end = platforms->find(';', start);  // a list of platforms to try in turn
        if (end == std::string::npos) end = platforms->size();
        const std::string entry = platforms->substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));  // "offscreen:fontengine=..."
        if (name == "offscreen" || name == "minimal") return true;
        start = end + 1;
    }
    return false;
}
