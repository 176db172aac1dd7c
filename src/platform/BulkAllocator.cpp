#include "platform/BulkAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace tw {

struct Region {
    uint8_t* base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    std::size_t live = 0;  // blocks handed out and not yet freed
    bool open = true;      // its scope still lives
};

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;
// Region blocks keep the alignment operator new gives.
constexpr std::size_t kRegionAlign = 64;

std::mutex& RegionMutex() {
    static std::mutex mutex;
    return mutex;
}

// Regions that still hold blocks; few at a time (one per loaded portfolio).
std::vector<std::unique_ptr<Region>>& Regions() {
    static std::vector<std::unique_ptr<Region>> regions;
    return regions;
}

thread_local Region* t_region = nullptr;

// Freed blocks of some size kept for the next block of the same size: a list that grows to millions of
// quotations doubles its block some twenty times, and every fresh block costs a fault for each of its
// pages and their clearing. Large blocks are kept without their contents; the system takes their pages
// back when it runs short of memory.
constexpr std::size_t kKeptBlocksLimit = std::size_t(128) << 20;
struct KeptBlock {
    void* p;
    std::size_t size;
};

// Blocks below the threshold come from operator new, rounded to whole pages so that a kept one fits
// any request of its rounded size; those from this size on are worth keeping.
constexpr std::size_t kKeptBlockMinimum = std::size_t(64) << 10;

std::size_t RoundedSize(std::size_t bytes) {
    const std::size_t unit = bytes < kBulkBlockThreshold ? kPage : kHugePage;
    return (bytes + unit - 1) / unit * unit;
}

void ReturnBlock(void* p, std::size_t rounded) {
    if (rounded < kBulkBlockThreshold) {
        ::operator delete(p);
    } else {
        std::free(p);
    }
}

// The kept blocks go back when the program ends, so that leak checkers see every block accounted for.
struct KeptList {
    std::vector<KeptBlock> blocks;
    KeptList() = default;
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;
    ~KeptList() {
        for (const KeptBlock& b : blocks) ReturnBlock(b.p, b.size);
    }
};

std::vector<KeptBlock>& KeptBlocks() {
    static KeptList kept;
    return kept.blocks;
}
std::size_t g_keptBytes = 0;

void* TakeKeptBlock(std::size_t rounded) {
    std::lock_guard lock(RegionMutex());
    auto& kept = KeptBlocks();
    auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptBlock& b) { return b.size == rounded; });
    if (it == kept.end()) return nullptr;
    void* p = it->p;
    g_keptBytes -= it->size;
    kept.erase(it);
    return p;
}

void KeepBlock(void* p, std::size_t rounded) {
    std::vector<KeptBlock> dropped;
    {
        std::lock_guard lock(RegionMutex());
        auto& kept = KeptBlocks();
        if (rounded > kKeptBlocksLimit) {
            dropped.push_back({p, rounded});
        } else {
            // The oldest go first.
            while (g_keptBytes + rounded > kKeptBlocksLimit) {
                dropped.push_back(kept.front());
                g_keptBytes -= kept.front().size;
                kept.erase(kept.begin());
            }
            if (rounded >= kBulkBlockThreshold) ::madvise(p, rounded, MADV_FREE);
            kept.push_back({p, rounded});
            g_keptBytes += rounded;
        }
    }
    for (const KeptBlock& d : dropped) ReturnBlock(d.p, d.size);
}

void DropRegionLocked(const Region* region) {
    auto& regions = Regions();
    auto it = std::find_if(regions.begin(), regions.end(), [&](const auto& r) { return r.get() == region; });
    if (it == regions.end()) return;
    std::free((*it)->base);
    regions.erase(it);
}

void* AllocateInRegion(std::size_t bytes) {
    std::lock_guard lock(RegionMutex());
    Region& r = *t_region;
    const std::size_t at = (r.used + kRegionAlign - 1) / kRegionAlign * kRegionAlign;
    if (at > r.size || bytes > r.size - at) return nullptr;
    r.used = at + bytes;
    ++r.live;
    return r.base + at;
}

// True when `p` lay in a region (and is given back to it).
bool FreeInRegion(void* p, std::size_t bytes) {
    std::lock_guard lock(RegionMutex());
    auto* b = static_cast<uint8_t*>(p);
    for (const auto& r : Regions()) {
        if (b < r->base || b >= r->base + r->size) continue;
        // The region never hands the space out again, so its whole pages can go now.
        ReleasePages(b, bytes);
        if (--r->live == 0 && !r->open) DropRegionLocked(r.get());
        return true;
    }
    return false;
}

}  // namespace

void AdviseHugePages(void* p, std::size_t bytes) {
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) / kHugePage * kHugePage;
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kHugePage * kHugePage;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

namespace {

// Gives back the pages of `unit` bytes that lie wholly within [p, p + bytes).
void ReleaseWhole(void* p, std::size_t bytes, std::size_t unit) {
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + unit - 1) / unit * unit;
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / unit * unit;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace

void ReleasePages(void* p, std::size_t bytes) { ReleaseWhole(p, bytes, kPage); }

void ReleaseHugePages(void* p, std::size_t bytes) { ReleaseWhole(p, bytes, kHugePage); }

void* AllocateBulk(std::size_t bytes) {
    if (t_region != nullptr) {
        if (void* p = AllocateInRegion(bytes)) return p;
    }
    if (bytes < kKeptBlockMinimum) return ::operator new(bytes);
    const std::size_t rounded = RoundedSize(bytes);
    if (void* p = TakeKeptBlock(rounded)) return p;
    if (rounded < kBulkBlockThreshold) return ::operator new(rounded);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    // Only advice: without huge pages the block works the same.
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeBulk(void* p, std::size_t bytes) {
    if (p == nullptr) return;
    if (FreeInRegion(p, bytes)) return;
    if (bytes < kKeptBlockMinimum) {
        ::operator delete(p);
    } else {
        KeepBlock(p, RoundedSize(bytes));
    }
}

BulkRegionScope::BulkRegionScope(std::size_t bytes) : m_previous(t_region) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // A small region would gain nothing over the general heap.
    if (rounded < kBulkBlockThreshold) return;
    void* base = std::aligned_alloc(kHugePage, rounded);
    if (base == nullptr) return;
    ::madvise(base, rounded, MADV_HUGEPAGE);
    auto region = std::make_unique<Region>();
    region->base = static_cast<uint8_t*>(base);
    region->size = rounded;
    m_region = region.get();
    std::lock_guard lock(RegionMutex());
    Regions().push_back(std::move(region));
    t_region = m_region;
}

BulkRegionScope::~BulkRegionScope() {
    if (m_region == nullptr) return;
    t_region = m_previous;
    std::lock_guard lock(RegionMutex());
    m_region->open = false;
    if (m_region->live == 0) {
        DropRegionLocked(m_region);
        return;
    }
    // The space after the last block is never handed out.
    ReleasePages(m_region->base + m_region->used, m_region->size - m_region->used);
}

}  // namespace tw
