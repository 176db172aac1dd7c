// Helpers shared by the document's source files.
#pragma once

#include "resources/Strings.h"

#include <string>

#include "platform/Log.h"

namespace sekurodoc {

// The module name of the document's log lines.
inline constexpr const char* kModule = "SekuroDoc";

using tw::FormatText;

// Whole minutes from `earlier` to `later`, the difference truncated after half a second was added.
double WholeMinutesBetween(double earlierLinear, double laterLinear);

}  // namespace sekurodoc
