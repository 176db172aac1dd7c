// An allocator for containers that grow to tens of megabytes (decades of intraday quotations), and the
// huge-page hints for other large blocks.
#pragma once

#include <cstddef>
#include <new>

namespace tw {

// Blocks from this size on are aligned to 2 MiB and advised for transparent huge pages, so that growing
// such a container touches a few large pages instead of many thousand small ones; each first touch of a
// small page costs a fault, which makes filling a large array slow on some machines.
inline constexpr std::size_t kBulkBlockThreshold = std::size_t(4) << 20;

void* AllocateBulk(std::size_t bytes);
void FreeBulk(void* p, std::size_t bytes);

// Advises the untouched memory of [p, p + bytes) for huge pages, for a large buffer that is about to be
// filled (a file read, an archive written); only a hint.
void AdviseHugePages(void* p, std::size_t bytes);

// Gives the whole pages of [p, p + bytes) back to the system; the memory reads as zeros afterwards. For a
// buffer whose front has been used up while the rest is still being read.
void ReleasePages(void* p, std::size_t bytes);
// The same for the whole huge pages only: a huge page given back in part is split into small ones, and
// every later access to the rest of it misses the address cache.
void ReleaseHugePages(void* p, std::size_t bytes);

// While it lives, the bulk blocks that this thread allocates come, as far as they fit, from one region of
// huge pages of `bytes`: loading a portfolio fills hundreds of lists of some hundred kilobytes each, each
// too small for a huge page of its own. A block freed later gives its pages back at once; the region
// itself goes when the scope has ended and its last block is freed.
class BulkRegionScope {
public:
    explicit BulkRegionScope(std::size_t bytes);
    ~BulkRegionScope();
    BulkRegionScope(const BulkRegionScope&) = delete;
    BulkRegionScope& operator=(const BulkRegionScope&) = delete;

private:
    struct Region* m_region = nullptr;
    struct Region* m_previous = nullptr;
};

template <class T>
class BulkAllocator {
public:
    using value_type = T;

    BulkAllocator() noexcept = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateBulk(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeBulk(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const BulkAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace tw
