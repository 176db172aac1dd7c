// The folders of src/ stand in layers, and every include points down them: a newcomer finds the chart, the
// list or a dialog by its folder, and a change below never needs what sits above it. A window's ui/ folder
// sits just above its own logic; nothing outside a ui/ folder includes one, nor Qt (but the build's icon tool),
// so that the logic builds and is tested without Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. model and retrieval are one layer: the document's downloads and imports are members of it
// that live in retrieval/.
const std::map<std::string, int>& Layers() {
    static const std::map<std::string, int> layers = {
        {"platform", 0}, {"platform/tools", 0}, {"formula", 0}, {"resources", 0}, {"resources/tools", 0},
        {"model", 1},    {"retrieval", 1},      {"retrieval/tools", 1}, {"kit", 2},  {"kit/ui", 3},  {"retrieval/ui", 4},
        {"dialogs", 5},  {"dialogs/ui", 6},     {"list", 7},    {"list/ui", 8},    {"chart", 9},
        {"chart/ui", 10}, {"shell", 11},        {"shell/ui", 12}, {"app", 13},
    };
    return layers;
}

// What an include line names, with its opening delimiter ('"' or '<'); empty for any other line.
std::string IncludedName(const std::string& line, char& opening) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
    opening = line[at];
    const size_t end = line.find(opening == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

bool IsUi(const std::string& folder) { return folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/ui") == 0; }

TEST(IncludeLayers, EveryIncludePointsDown) {
    const fs::path src(TW_SOURCE_DIR);
    std::vector<std::string> upward;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
        ++files;
        const std::string folder = path.parent_path().lexically_relative(src).generic_string();
        const auto from = Layers().find(folder);
        ASSERT_NE(from, Layers().end()) << "a folder without a layer: " << folder;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            char opening = 0;
            const std::string name = IncludedName(line, opening);
            if (opening == '<' && name.starts_with('Q') && !IsUi(folder) && folder != "app" &&
                folder != "resources/tools")
                upward.push_back(path.lexically_relative(src).generic_string() + " includes Qt: " + line);
            if (opening != '"' || name.empty() || !fs::exists(src / name)) continue;
            const std::string target = fs::path(name).parent_path().generic_string();
            if (target == folder) continue;
            const auto to = Layers().find(target);
            ASSERT_NE(to, Layers().end()) << "a folder without a layer: " << target;
            if (to->second > from->second || (IsUi(target) && !IsUi(folder) && folder != "app"))
                upward.push_back(path.lexically_relative(src).generic_string() + " includes " + name);
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << src;
    EXPECT_EQ(upward, std::vector<std::string>{});
}

}  // namespace
