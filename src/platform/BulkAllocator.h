// An allocator for containers that grow to tens of megabytes (decades of intraday quotations).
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
