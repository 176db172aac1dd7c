/*
 * Builds extraction error texts no longer than kExtractionErrorTextMax bytes, by plain cutting, by
 * formatting into a fixed buffer, or by shortening the paths they name in the middle. It also
 * makes a short snippet of a text.
 */
#include "retrieval/ExtractionStatus.h"

#include <cstdarg>
#include <cstdio>

#include "platform/TextTools.h"

void SetExtractionErrorText(std::string& errorText, std::string_view text) {
    errorText.assign(text.substr(0, kExtractionErrorTextMax));
}

std::string ErrorTextNaming(const std::vector<std::string>& paths,
                            const std::function<std::string(const std::vector<std::string>&)>& make) {
    std::string text = make(paths);
    std::size_t pathBytes = 0;
    for (const std::string& path : paths) pathBytes += path.size();
    if (text.size() <= kExtractionErrorTextMax || pathBytes == 0) return text;
    const std::size_t rest = text.size() - pathBytes;
    // Paths share the room left after the rest of the text, in proportion to their length. With a
    // maximum of 259, a 400-byte text holding paths of 200 and 100 bytes leaves room 159, so the
    // paths get 106 and 53 bytes. When the rest alone is too long, the room is 0.
    const std::size_t room = kExtractionErrorTextMax > rest ? kExtractionErrorTextMax - rest : 0;
    std::vector<std::string> cut;
    for (const std::string& path : paths) cut.push_back(tw::PathCutInMiddle(path, room * path.size() / pathBytes));
    return make(cut);
}

void FormatExtractionErrorText(std::string& errorText, const char* format, ...) {
    char buffer[kExtractionErrorTextMax + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at the buffer's size, so a longer result is cut to the maximum; a negative
    // result means a format error and clears the text.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        errorText.clear();
        return;
    }
    errorText.assign(buffer);
}

std::string ExtractionSnippet(std::string_view text) {
    constexpr std::size_t kSnippetChars = 50;
    // The first 50 bytes; " [...]" marks that the text went on.
    std::string snippet(text.substr(0, kSnippetChars));
    if (text.size() > kSnippetChars) snippet += " [...]";
    return snippet;
}
