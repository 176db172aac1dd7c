/*
 * Writes zip archives byte by byte. Each RawEntry becomes a local header followed by its name and
 * payload, while a matching central directory record is collected on the side. The end record then
 * closes the archive with the directory's size and offset. Stored and Deflated fill an entry with
 * a correct CRC and sizes, and a test may change any field before BuildZip, which writes them
 * exactly as given.
 */
#include "support/TestZip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tw::test {

namespace {

// Values are written little-endian, as zip requires: Put32(0x04034b50) yields the bytes 50 4b 03
// 04.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

uint32_t Crc(const Bytes& b) { return static_cast<uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size()))); }

RawEntry Stored(std::string name, const Bytes& data) {
    return {std::move(name), data, 0, 0, Crc(data), static_cast<uint32_t>(data.size()), std::nullopt};
}

RawEntry Deflated(std::string name, const Bytes& data) {
    z_stream z{};
    // Window bits of -15 ask for raw deflate without the zlib header and trailer, which is the
    // form zip method 8 holds.
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is large enough for a single Z_FINISH call to finish the whole stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return {std::move(name), out, Z_DEFLATED, 0, Crc(data), static_cast<uint32_t>(data.size()), std::nullopt};
}

Bytes BuildZip(const std::vector<RawEntry>& entries) {
    Bytes zip, central;
    for (const RawEntry& e : entries) {
        // Each central record points back to its local header by this offset.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        // A forged compressedSize goes into both headers, while the payload is written unchanged.
        const uint32_t csize = e.compressedSize.value_or(static_cast<uint32_t>(e.payload.size()));
        auto common = [&](Bytes& b) {
            Put16(b, 20);  // version needed
            Put16(b, e.flags);
            Put16(b, e.method);
            Put16(b, 0);       // time
            Put16(b, 0x0021);  // date 1980-01-01
            Put32(b, e.crc);
            Put32(b, csize);
            Put32(b, e.size);
            Put16(b, static_cast<uint32_t>(e.name.size()));
            Put16(b, 0);  // extra field
        };
        Put32(zip, 0x04034b50);
        common(zip);
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        zip.insert(zip.end(), e.payload.begin(), e.payload.end());

        Put32(central, 0x02014b50);
        Put16(central, 20);  // version made by
        common(central);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // The end record needs the central directory's start and size, and both are known only after
    // all local entries are written.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    // These are the entries on this disk and the entries in total; they are the same count because
    // the archive is a single disk.
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, 0);
    return zip;
}

}  // namespace tw::test
