#include "platform/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tw {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Both together: a fixed trim threshold alone would also fix the block size above which the allocator
    // maps memory afresh, at its small default.
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

}  // namespace tw
