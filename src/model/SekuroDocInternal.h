// Helpers shared by the document's source files.
#pragma once

#include <string>

#include "platform/Log.h"

namespace sekurodoc {

// The module name of the document's log lines.
inline constexpr const char* kModule = "SekuroDoc";

// printf-style text of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whole minutes from `earlier` to `later`, the difference truncated after half a second was added.
double WholeMinutesBetween(double earlierLinear, double laterLinear);

}  // namespace sekurodoc
