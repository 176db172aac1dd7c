#include "resources/Strings.h"

#include <unordered_map>

namespace tw {
namespace {

// Keep the entries sorted by number.
const std::unordered_map<int, std::string>& Table() {
    static const std::unordered_map<int, std::string> table = {
        {122, " Cash Account"},
        {40023, "[%s] - Downloads"},
        {40024, "[%s] - Abort downloads..."},
        {40035, "-- Local definition / Non-template --"},
        {40036, "Software\\Tickwise\\Tickwise\\Server\\"},
        {40052, "Software\\Tickwise\\Tickwise\\ImportServer\\"},
        {41005, " Investment History"},
    };
    return table;
}

}  // namespace

const std::string& LoadString(int id) {
    static const std::string empty;
    const auto& t = Table();
    auto it = t.find(id);
    return it == t.end() ? empty : it->second;
}

}  // namespace tw
