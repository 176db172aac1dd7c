// A zip writer of the tests' own, straight from the format, so that headers and names can be forged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/TestBytes.h"

namespace tw::test {

struct RawEntry {
    std::string name;
    Bytes payload;  // the bytes as they stand in the archive (compressed or stored)
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t size = 0;  // declared uncompressed size
    std::optional<uint32_t> compressedSize;  // declared; by default the payload's size
};

uint32_t Crc(const Bytes& b);
RawEntry Stored(std::string name, const Bytes& data);
RawEntry Deflated(std::string name, const Bytes& data);
// The archive of `entries`, in their order, with whatever names and headers they hold.
Bytes BuildZip(const std::vector<RawEntry>& entries);

}  // namespace tw::test
