#include "platform/BulkArray.h"

#include <sys/mman.h>

#include <cstdint>

namespace tw {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// An unused stretch of `bytes` address space starting on a huge-page boundary, reserved without memory.
void* ReserveAligned(std::size_t bytes) {
    void* raw = ::mmap(nullptr, bytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::size_t tail = start + kHugePage - aligned;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

std::size_t MappedBlockBytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* MapBulkBlock(std::size_t bytes) {
    void* p = ReserveAligned(bytes);
    if (::mmap(p, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        ::munmap(p, bytes);
        throw std::bad_alloc();
    }
    // Only advice: without huge pages the block works the same.
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void* RemapBulkBlock(void* p, std::size_t oldBytes, std::size_t newBytes) {
    // In place when the address space behind the block is free; otherwise the page tables move to a
    // huge-page boundary, which keeps the huge pages whole. Either way no byte is copied.
    if (::mremap(p, oldBytes, newBytes, 0) != MAP_FAILED) {
        ::madvise(static_cast<char*>(p) + oldBytes, newBytes - oldBytes, MADV_HUGEPAGE);
        return p;
    }
    void* target = ReserveAligned(newBytes);
    void* moved = ::mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        ::munmap(target, newBytes);
        throw std::bad_alloc();
    }
    ::madvise(moved, newBytes, MADV_HUGEPAGE);
    return moved;
}

void UnmapBulkBlock(void* p, std::size_t bytes) { ::munmap(p, bytes); }

}  // namespace tw
