/*
 * Helpers for the main frame that need no window: reading and writing the stored window rectangle,
 * the title, the proposed file name and the message pane's text, with fixed texts loaded from the
 * string resources by id.
 */
#include "shell/FrameLayout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "resources/Strings.h"

namespace {
constexpr size_t kMaxDimensionsText = 255;
constexpr int kIdleMessageId = 57345;
constexpr int kNewFileNameId = 61000;
constexpr int kTitleSuffixId = 61001;
}  // namespace

std::optional<WindowRect> ParseWindowDimensions(const std::string& text) {
    if (text.empty() || text.size() > kMaxDimensionsText) return std::nullopt;
    int values[4];
    const char* p = text.c_str();
    // Reads four numbers separated by commas. strtol skips leading blanks and the loop skips
    // blanks after each number, so " 1, 2,3 ,4 " parses.
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        // errno is cleared before the call so that ERANGE reflects only this number; the ±1000000
        // bound also keeps the cast to int exact.
        if (end == p || errno == ERANGE || v < -1000000 || v > 1000000) return std::nullopt;
        values[i] = static_cast<int>(v);
        p = end;
        while (*p == ' ') ++p;
        if (i < 3) {
            if (*p != ',') return std::nullopt;
            ++p;
        }
    }
    if (*p != '\0') return std::nullopt;
    WindowRect r{values[0], values[1], values[2], values[3]};
    // An inverted rectangle such as "10,10,5,20" is refused here.
    if (r.Width() <= 0 || r.Height() <= 0) return std::nullopt;
    return r;
}

std::optional<std::string> FormatWindowDimensions(const WindowRect& r) {
    if (r.left <= 0 || r.top <= 0 || r.right <= 0 || r.bottom <= 0) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i", r.left, r.top, r.right, r.bottom);
    return std::string(text);
}

tw::RegPath MainWindowKey() { return tw::RegPath::Root().Child("MainWindow"); }

std::string FrameTitle(const std::string& documentTitle, const std::string& modifiedMarker) {
    return documentTitle + modifiedMarker + tw::LoadString(kTitleSuffixId);
}

std::string NewDocumentTitle() { return tw::LoadString(kNewFileNameId); }

std::string PortfolioFileName(const std::string& title) {
    static constexpr const char* kExtension = ".tkw";
    // Compares the last four bytes without regard to case, so "Depot.TKW" stays as it is and
    // "Depot" becomes "Depot.tkw".
    if (title.size() >= 4 && strcasecmp(title.c_str() + title.size() - 4, kExtension) == 0) return title;
    return title + kExtension;
}

std::string StatusMessageText(const std::string& text, const std::string& selectionSum) {
    if (!text.empty()) return text;
    if (!selectionSum.empty()) return selectionSum;
    return tw::LoadString(kIdleMessageId);
}
