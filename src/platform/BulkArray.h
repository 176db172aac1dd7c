// A growable array for elements that may be moved by moving their bytes, for lists that grow to tens
// of megabytes (decades of intraday quotations) one element at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/BulkAllocator.h"

namespace tw {

// Whether a T may change its address by a copy of its bytes, the original then counting as gone without
// its destructor. True for trivially copyable types; a class with a vtable may declare itself so when
// every member is trivially copyable, it holds no pointer into itself and its destructor does nothing.
template <class T>
struct IsRelocatableByBytes : std::is_trivially_copyable<T> {};

// Blocks of large arrays are mappings of their own: 2 MiB aligned, advised for huge pages, and grown
// by remapping their pages, so growing copies nothing and faults each page in once. A block's pages are
// not scanned by leak checkers, which is why the elements must be relocatable by bytes (they hold no
// heap pointers of their own in practice; see IsRelocatableByBytes).
void* MapBulkBlock(std::size_t bytes);
// A block of at least `bytes` that an array gave up, with its size; {nullptr, 0} when none is kept.
std::pair<void*, std::size_t> TakeKeptBulkBlock(std::size_t bytes);
// The block at `p` of `oldBytes` grown to `newBytes`, in place or moved; `p` is gone afterwards.
void* RemapBulkBlock(void* p, std::size_t oldBytes, std::size_t newBytes);
void UnmapBulkBlock(void* p, std::size_t bytes);
// `bytes` rounded up to the granule of mapped blocks.
std::size_t MappedBlockBytes(std::size_t bytes);

// The part of std::vector's interface that the lists use, with plain pointers as iterators. Small
// arrays live in blocks of AllocateBulk (so a BulkRegionScope serves them); from kBulkBlockThreshold on
// an array has a mapped block, which grows without copying and without clearing its pages again.
template <class T>
class BulkArray {
    static_assert(IsRelocatableByBytes<T>::value, "BulkArray moves its elements as bytes");
    // A gap opened for new elements is counted at once; filling it must not fail.
    static_assert(std::is_nothrow_copy_constructible_v<T> && std::is_nothrow_move_constructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    BulkArray() noexcept = default;
    ~BulkArray() { Release(); }
    BulkArray(BulkArray&& other) noexcept { swap(other); }
    BulkArray& operator=(BulkArray&& other) noexcept {
        BulkArray(std::move(other)).swap(*this);
        return *this;
    }
    BulkArray(const BulkArray&) = delete;
    BulkArray& operator=(const BulkArray&) = delete;

    void swap(BulkArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
    }

    size_type size() const noexcept { return m_size; }
    size_type capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    T& operator[](size_type i) noexcept { return m_data[i]; }
    const T& operator[](size_type i) const noexcept { return m_data[i]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }

    void reserve(size_type n) {
        if (n > m_capacity) Reallocate(n);
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (m_size == m_capacity) return GrowAndEmplaceBack(std::forward<Args>(args)...);
        T* at = ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
        ++m_size;
        return *at;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back() noexcept { std::destroy_at(m_data + --m_size); }

    void clear() noexcept { Shrink(0); }
    void resize(size_type n) {
        if (n <= m_size) return Shrink(n);
        reserve(n);
        std::uninitialized_value_construct(m_data + m_size, m_data + n);
        m_size = n;
    }

    template <class It>
    void assign(It first, It last) {
        clear();
        insert(end(), first, last);
    }

    iterator insert(const_iterator pos, const T& value) {
        T copy(value);  // `value` may be an element that the shift below moves
        T* at = OpenGap(pos, 1);
        ::new (static_cast<void*>(at)) T(std::move(copy));
        return at;
    }
    template <class It>
    iterator insert(const_iterator pos, It first, It last) {
        const auto count = static_cast<size_type>(std::distance(first, last));
        T* at = OpenGap(pos, count);
        std::uninitialized_copy(first, last, at);
        return at;
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        T* from = m_data + (first - m_data);
        const size_type count = static_cast<size_type>(last - first);
        if (count == 0) return from;
        std::destroy(from, from + count);
        std::memmove(static_cast<void*>(from), static_cast<const void*>(from + count),
                     (m_size - static_cast<size_type>(from - m_data) - count) * sizeof(T));
        m_size -= count;
        return from;
    }

private:
    void Shrink(size_type n) noexcept {
        std::destroy(m_data + n, m_data + m_size);
        m_size = n;
    }

    // Room for `count` elements before `pos`; the new places hold no objects yet.
    T* OpenGap(const_iterator pos, size_type count) {
        const auto index = static_cast<size_type>(pos - m_data);
        // An array that never held anything has no block, and memmove must not be handed a null one.
        if (count == 0) return m_data + index;
        if (count > m_capacity - m_size) Reallocate(GrownCapacity(m_size + count));
        T* at = m_data + index;
        std::memmove(static_cast<void*>(at + count), static_cast<const void*>(at), (m_size - index) * sizeof(T));
        m_size += count;
        return at;
    }

    // Out of line, so that the common path of emplace_back stays small enough to be inlined.
    template <class... Args>
    [[gnu::noinline]] T& GrowAndEmplaceBack(Args&&... args) {
        T value(std::forward<Args>(args)...);  // the arguments may refer to an element
        Reallocate(GrownCapacity(m_size + 1));
        T* at = ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
        ++m_size;
        return *at;
    }

    size_type GrownCapacity(size_type needed) const {
        if (needed > max_size()) throw std::bad_array_new_length();
        return std::max({needed, m_capacity > max_size() / 2 ? max_size() : 2 * m_capacity, size_type(16)});
    }
    static constexpr size_type max_size() noexcept { return static_cast<size_type>(PTRDIFF_MAX) / sizeof(T); }

    void Reallocate(size_type n) {
        if (n > max_size()) throw std::bad_array_new_length();
        const size_type bytes = n * sizeof(T);
        if (bytes < kBulkBlockThreshold && !m_mapped) {
            T* block = static_cast<T*>(AllocateBulk(bytes));
            if (m_size != 0) std::memcpy(static_cast<void*>(block), static_cast<const void*>(m_data), m_size * sizeof(T));
            FreeBlock();
            m_data = block;
            m_capacity = n;
            return;
        }
        size_type mapped = MappedBlockBytes(bytes);
        void* block;
        if (m_mapped) {
            block = RemapBulkBlock(m_data, MappedBlockBytes(m_capacity * sizeof(T)), mapped);
        } else {
            std::tie(block, mapped) = TakeKeptBulkBlock(mapped);
            if (block == nullptr) {
                mapped = MappedBlockBytes(bytes);
                block = MapBulkBlock(mapped);
            }
            if (m_size != 0) std::memcpy(block, static_cast<const void*>(m_data), m_size * sizeof(T));
            FreeBlock();
        }
        m_data = static_cast<T*>(block);
        m_capacity = mapped / sizeof(T);
        m_mapped = true;
    }

    void FreeBlock() noexcept {
        if (m_data == nullptr) return;
        if (m_mapped) {
            UnmapBulkBlock(m_data, MappedBlockBytes(m_capacity * sizeof(T)));
        } else {
            FreeBulk(m_data, m_capacity * sizeof(T));
        }
        m_data = nullptr;
        m_capacity = 0;
        m_mapped = false;
    }

    void Release() noexcept {
        Shrink(0);
        FreeBlock();
    }

    T* m_data = nullptr;
    size_type m_size = 0;
    size_type m_capacity = 0;
    bool m_mapped = false;  // m_data is a block of MapBulkBlock
};

}  // namespace tw
