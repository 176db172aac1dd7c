/*
 * Parses comma-separated column widths against defaults, reads stored widths from the registry,
 * and cuts cell text to the list's limit. SplitWidths serves both width readers, marking each
 * piece as a width or as absent.
 */
#include "dialogs/PageColumns.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/Registry.h"

namespace {

// A width no screen needs; larger stored numbers are clamped to it.
constexpr long kMaxWidth = 4000;

// Each piece becomes a width clamped to kMaxWidth, or nullopt. The loop runs while start ≤ size,
// so empty text gives one absent entry, and "50,,x,7000" gives 50, none, none, 4000.
std::vector<std::optional<int>> SplitWidths(const std::string& text) {
    std::vector<std::optional<int>> widths;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string piece = text.substr(start, comma - start);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(piece.c_str(), &end, 10);
        // strtol skips leading blanks and stops at the first non-digit, so " 12px" reads as 12. A
        // piece with no digits, or one that is out of range or negative, is absent.
        const bool number = end != piece.c_str() && errno == 0 && value >= 0;
        widths.push_back(number ? std::optional<int>(static_cast<int>(std::min(value, kMaxWidth))) : std::nullopt);
        start = comma + 1;
    }
    return widths;
}

}  // namespace

std::vector<int> ParsePageColumnWidths(const std::string& stored, const std::string& defaults) {
    const std::vector<std::optional<int>> fallback = SplitWidths(defaults);
    const std::vector<std::optional<int>> given = SplitWidths(stored);
    std::vector<int> widths;
    for (size_t i = 0; i < fallback.size(); ++i) {
        // The result follows the defaults' length: with stored "80,,x" and defaults "60,40,30,20"
        // the widths are 80, 40, 30, 20, and an absent default gives 0.
        const std::optional<int> w = i < given.size() && given[i] ? given[i] : fallback[i];
        widths.push_back(w.value_or(0));
    }
    return widths;
}

std::vector<std::optional<int>> ReadStoredPageColumnWidths(const tw::RegistryStore& store, const std::string& section,
                                                           size_t columns) {
    std::string stored;
    std::vector<std::optional<int>> widths;
    if (store.GetString(tw::RegPath::Root().Child(section), "Columns", stored)) widths = SplitWidths(stored);
    // Pads with absent entries or drops extras, so exactly `columns` entries come back.
    widths.resize(columns);
    return widths;
}

std::string CutCellText(std::string text) {
    constexpr size_t kMaxCellText = 255;
    if (text.size() <= kMaxCellText) return text;
    size_t end = kMaxCellText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}
