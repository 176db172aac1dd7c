#include "platform/BulkAllocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace tw {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void* AllocateBulk(std::size_t bytes) {
    if (bytes < kBulkBlockThreshold) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    // Only advice: without huge pages the block works the same.
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeBulk(void* p, std::size_t bytes) {
    if (p == nullptr) return;
    if (bytes < kBulkBlockThreshold) {
        ::operator delete(p);
    } else {
        std::free(p);
    }
}

}  // namespace tw
