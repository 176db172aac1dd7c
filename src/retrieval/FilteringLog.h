// Log lines of the page conversion and extraction code, all under the module name "filtering".
#pragma once

#include "platform/Log.h"

namespace filtering_log {
inline constexpr int kInfo = 200;
inline constexpr int kError = 400;
inline constexpr const char* kModule = "filtering";

// Whether a line of `level` would be written; lines that need work to build are built only then.
inline bool Enabled(int level) { return Log::IsEnabled(level); }
}  // namespace filtering_log

#define FILTERING_LOG(level, ...) ::Log::Write((level), filtering_log::kModule, __VA_ARGS__)
