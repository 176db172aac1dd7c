// Byte buffers for tests: text as bytes and repeatable pseudo-random content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (auto& c : b) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

}  // namespace tw::test
