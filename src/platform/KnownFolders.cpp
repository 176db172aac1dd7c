#include "platform/KnownFolders.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tw {

namespace {

// user-dirs.dirs is a small file written by the desktop; anything larger is not one.
constexpr std::size_t kMaxUserDirsSize = 64 * 1024;

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of `key` in user-dirs.dirs: lines of the form KEY="$HOME/sub" or KEY="/absolute", with
// backslash escapes inside the quotes. Anything else is ignored, as the desktop's own reader does.
std::string ReadUserDir(const std::string& file, const std::string& key, const std::string& home) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxUserDirsSize) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string result;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos || line[i] != '=') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"') continue;
        ++i;
        std::string value;
        bool relativeToHome = false;
        if (line.compare(i, 5, "$HOME") == 0) {
            relativeToHome = true;
            i += 5;
            if (i < line.size() && line[i] != '/' && line[i] != '"') continue;
        } else if (i >= line.size() || line[i] != '/') {
            continue;
        }
        bool closed = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\' && i + 1 < line.size()) c = line[++i];
            value += c;
        }
        if (!closed) continue;
        // A later line overrides an earlier one, as when the shell reads the file.
        result = StripTrailingSlashes(relativeToHome ? home + value : value);
    }
    return result;
}

std::string UserFolder(const EnvLookup& env, const char* key, const char* fallback) {
    const std::string home = StripTrailingSlashes(env("HOME").value_or(""));
    if (home.empty()) return {};
    std::string config = env("XDG_CONFIG_HOME").value_or("");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    const std::string fromFile = ReadUserDir(StripTrailingSlashes(config) + "/user-dirs.dirs", key, home);
    if (!fromFile.empty()) return fromFile;
    return home + "/" + fallback;
}

}  // namespace

std::string DocumentsFolder(const EnvLookup& env) { return UserFolder(env, "XDG_DOCUMENTS_DIR", "Documents"); }

std::string DesktopFolder(const EnvLookup& env) { return UserFolder(env, "XDG_DESKTOP_DIR", "Desktop"); }

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

}  // namespace tw
