// Log lines of the page conversion and extraction code, all under the module name "filtering".
#pragma once

#include <cstdio>

namespace filtering_log {
inline constexpr int kInfo = 200;
inline constexpr int kError = 400;
inline constexpr const char* kModule = "filtering";

// Whether a line of `level` would be written; lines that need work to build are built only then.
inline bool Enabled(int /*level*/) { return false; }
}  // namespace filtering_log

// The logger is not part of the build yet: the arguments are type-checked against the format, and
// nothing is written. Switch to Log::Write(level, filtering_log::kModule, ...) when it is.
#define FILTERING_LOG(level, ...)                                      \
    do {                                                               \
        if (false) {                                                   \
            (void)(level);                                             \
            (void)std::snprintf(nullptr, 0, __VA_ARGS__);              \
        }                                                              \
    } while (0)
