#include "retrieval/ExtractionStatus.h"

#include <cstdarg>
#include <cstdio>

void SetExtractionErrorText(std::string& errorText, std::string_view text) {
    errorText.assign(text.substr(0, kExtractionErrorTextMax));
}

void FormatExtractionErrorText(std::string& errorText, const char* format, ...) {
    char buffer[kExtractionErrorTextMax + 1];
    va_list args;
    va_start(args, format);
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
    std::string snippet(text.substr(0, kSnippetChars));
    if (text.size() > kSnippetChars) snippet += " [...]";
    return snippet;
}
