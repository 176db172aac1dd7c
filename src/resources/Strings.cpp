#include "resources/Strings.h"

#include <unordered_map>

namespace tw {
namespace {

// Keep the entries sorted by number.
const std::unordered_map<int, std::string>& Table() {
    static const std::unordered_map<int, std::string> table = {
        {1, "Awaiting dependencies..."},
        {2, "Converting file..."},
        {122, " Cash Account"},
        {137, "Extracting quotation..."},
        {40010, "Initialized"},
        {40011, "Connecting..."},
        {40012, "Connected"},
        {40013, "Error: Quotation not found!!"},
        {40014, "Error: Could not create socket!"},
        {40015, "Error: Host not found!"},
        {40016, "Error: No connection!"},
        {40017, "Error: Incorrect port number!"},
        {40018, "Error: SOCKET_ERROR!"},
        {40019, "Error: File not found: "},
        {40020, "Error: Incorrect URL!"},
        {40021, "Error: Timeout!"},
        {40022, "Download aborted!"},
        {40023, "[%s] - Downloads"},
        {40024, "[%s] - Abort downloads..."},
        {40030, "File could not be saved (%i)"},
        {40033, "Download %i KB"},
        {40035, "-- Local definition / Non-template --"},
        {40036, "Software\\Tickwise\\Tickwise\\Server\\"},
        {40043, "Error: Text not found!"},
        {40044, "Error: Invalid value!"},
        {40046, "Error: Bad URL!"},
        {40047, "Error: Internal Server Error!"},
        {40052, "Software\\Tickwise\\Tickwise\\ImportServer\\"},
        {40054, "Download %i KB / %i KB"},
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
