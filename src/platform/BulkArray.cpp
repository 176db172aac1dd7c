#include "platform/BulkArray.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace tw {

namespace {

// Arrays start on a huge-page boundary, so that the system can back them with huge pages.
constexpr std::size_t kArrayAlignment = std::size_t(2) << 20;

// An unused stretch of `bytes` address space starting on a huge-page boundary, reserved without memory.
void* ReserveAligned(std::size_t bytes) {
    void* raw = ::mmap(nullptr, bytes + kArrayAlignment, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kArrayAlignment - 1) / kArrayAlignment * kArrayAlignment;
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::size_t tail = start + kArrayAlignment - aligned;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    return reinterpret_cast<void*>(aligned);
}

// Blocks given up are kept for the next large array, which then fills pages that are already there: the
// system clears each fresh page, and a list of a million quotations would otherwise pay that again for
// every list that replaces it. Kept blocks are advised free, so the system takes their pages back when it
// runs short of memory; the limit bounds the address space held.
constexpr std::size_t kKeptLimit = std::size_t(128) << 20;

struct KeptArrayBlocks {
    std::mutex mutex;
    std::vector<std::pair<void*, std::size_t>> blocks;
    std::size_t bytes = 0;
};

// Never destroyed: an array in a static object may give its block back while the program ends.
KeptArrayBlocks& KeptArrays() {
    static KeptArrayBlocks* const kept = new KeptArrayBlocks;
    return *kept;
}

}  // namespace

std::size_t MappedBlockBytes(std::size_t bytes) { return (bytes + kArrayAlignment - 1) / kArrayAlignment * kArrayAlignment; }

std::pair<void*, std::size_t> TakeKeptBulkBlock(std::size_t bytes) {
    KeptArrayBlocks& kept = KeptArrays();
    std::lock_guard lock(kept.mutex);
    auto best = kept.blocks.end();
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
        if (it->second >= bytes && (best == kept.blocks.end() || it->second < best->second)) best = it;
    }
    if (best == kept.blocks.end()) return {nullptr, 0};
    const auto taken = *best;
    kept.blocks.erase(best);
    kept.bytes -= taken.second;
    return taken;
}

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

void UnmapBulkBlock(void* p, std::size_t bytes) {
    KeptArrayBlocks& kept = KeptArrays();
    {
        std::lock_guard lock(kept.mutex);
        if (kept.bytes + bytes <= kKeptLimit) {
            ::madvise(p, bytes, MADV_FREE);
            kept.blocks.emplace_back(p, bytes);
            kept.bytes += bytes;
            return;
        }
    }
    ::munmap(p, bytes);
}

}  // namespace tw
