// A block of bytes that a single read or inflate fills from start to end: a whole portfolio file, an
// unpacked entry, a compressed archive. Unlike a vector it is not cleared first; clearing tens of megabytes
// only to overwrite them at once costs as much as the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "platform/BulkAllocator.h"

namespace tw {

class ByteBlock {
public:
    ByteBlock() = default;
    // `size` bytes of undefined content; throws std::bad_alloc.
    explicit ByteBlock(size_t size) { Allocate(size); }
    ~ByteBlock() { FreeBulk(m_data, m_capacity); }
    ByteBlock(ByteBlock&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    ByteBlock& operator=(ByteBlock&& other) noexcept {
        if (this != &other) {
            FreeBulk(m_data, m_capacity);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::span<const uint8_t> span() const { return {m_data, m_size}; }
    operator std::span<const uint8_t>() const { return span(); }

    // Keeps the first `size` bytes; growing copies them into a new block, the new bytes undefined.
    void Resize(size_t size) {
        if (size <= m_capacity) {
            m_size = size;
            return;
        }
        ByteBlock grown(size);
        if (m_size > 0) std::memcpy(grown.m_data, m_data, m_size);
        *this = std::move(grown);
    }
    // Frees the storage.
    void Clear() { *this = ByteBlock(); }

private:
    void Allocate(size_t size) {
        if (size == 0) return;
        m_data = static_cast<uint8_t*>(AllocateBulk(size));
        m_size = m_capacity = size;
    }

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace tw
