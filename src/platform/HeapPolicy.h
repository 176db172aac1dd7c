// How the process's heap treats memory that the program frees.
#pragma once

namespace tw {

// Freed memory stays with the process for the next window rather than going back to the system at once.
// Opening an item's sheet on a long history copies its transactions and paints a window of a few megabytes;
// with the allocator's defaults the sheet's memory was handed back when it closed and every page of it was
// faulted in anew at the next opening, which on a virtual machine cost more than building the page.
// At most kKeptBytes are kept; blocks up to kHeapBlockBytes come from the heap. Call once, at start-up.
void KeepFreedMemoryForReuse();

inline constexpr int kKeptBytes = 32 << 20;
inline constexpr int kHeapBlockBytes = 16 << 20;

}  // namespace tw
