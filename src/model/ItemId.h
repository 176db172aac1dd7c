// The handle by which windows, jobs and records name a portfolio item.
#pragma once

#include <cstdint>

// A serial number given to every item when it is created and never given again in the same process,
// so a late message about an item that has gone can never reach another one. 0 names no item.
using ItemId = std::uint64_t;
inline constexpr ItemId kNoItem = 0;
