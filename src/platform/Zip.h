// A small zip reader and writer: the compressed portfolio (one Deflate entry) and the update package.
// Archives are outside input: sizes are checked before anything is allocated, the CRC of every entry is
// verified, and a damaged archive is reported, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ArrivingBytes.h"
#include "platform/ByteBlock.h"
#include "platform/SafeFile.h"

namespace tw {

// Deflate cannot expand data by more than about this factor; an entry that claims more is forged.
inline constexpr uint64_t kDeflateMaxRatio = 1032;

// Whether `bytes` open as a zip archive (an end-of-central-directory record that holds together).
bool IsZipArchive(std::span<const uint8_t> bytes);

// Unpacks the first entry of the archive in `zip`, whatever its name and however many entries follow.
// Nothing when the bytes are no zip archive or the entry cannot be unpacked: it is encrypted or packed
// with a method other than Store and Deflate, it claims more than `maxSize` bytes or more than `maxRatio`
// times its compressed size (never more than Deflate can produce), its data is damaged or its CRC is
// wrong. Sizes and ratio are checked before anything is allocated or inflated. `error` gets the reason.
std::optional<std::vector<uint8_t>> UnzipFirstEntry(std::span<const uint8_t> zip, size_t maxSize,
                                                    std::string* error = nullptr,
                                                    uint64_t maxRatio = kDeflateMaxRatio);
// The same into a block that is not cleared first (a portfolio of many megabytes); false and `out` empty
// when it cannot be unpacked.
bool UnzipFirstEntry(std::span<const uint8_t> zip, size_t maxSize, ByteBlock& out, std::string* error = nullptr,
                     uint64_t maxRatio = kDeflateMaxRatio);
// Makes the checks of UnzipFirstEntry that need no unpacking (false and `error` when one fails, `zip`
// left as it was), then unpacks the entry into `out` on a thread of its own while the caller reads what
// has arrived; out->Finish() tells whether the data was whole and its CRC right. A Deflate entry takes
// `zip` over and gives its memory back as it goes.
bool StartUnzippingFirstEntry(ByteBlock& zip, size_t maxSize, std::unique_ptr<ArrivingBytes>& out,
                              std::string* error = nullptr, uint64_t maxRatio = kDeflateMaxRatio);

// Builds in `out` a zip archive with the single entry `entryName` holding `data`, compressed with
// Deflate, no password. False (and `out` empty) when any step fails or the name cannot be stored.
bool ZipSingleEntry(std::string_view entryName, std::span<const uint8_t> data, std::vector<uint8_t>& out,
                    std::string* error = nullptr);

// Whether `name` is a relative path of plain components ("dir/file"): no empty, "." or ".." component,
// no leading slash, no backslash, no NUL; so that it stays inside whatever folder it is unpacked into.
bool IsSafeEntryName(std::string_view name);

// Finds the entry `entryName` of the zip file at `zipPath`, ignoring case, and writes it safely to
// `targetFolder`/`entryName`, creating missing folders of that path. Fails with EINVAL for an unsafe
// name or a file that is no zip archive, ENOENT when the entry is missing, EFBIG when it claims more
// than `maxSize` bytes or more than Deflate can produce, EBADMSG for damaged data or a wrong CRC, and
// the errno of the file operation that failed otherwise. A failure leaves no new file behind and an
// existing target as it was.
FileResult UnzipEntryToFile(const std::filesystem::path& zipPath, std::string_view entryName,
                            const std::filesystem::path& targetFolder, uint64_t maxSize);

// Unpacks every entry of the archive in `zip` into the existing folder `folder`: files are created new
// (O_EXCL, never through a symbolic link, mode 0600), folders of their paths with mode 0700. Every name
// is checked before anything is written: one that is unsafe (see IsSafeEntryName; a trailing "/" marks a
// folder entry) fails with EINVAL and writes nothing. More than `maxEntries` entries, or more than
// `maxTotal` bytes in all, fail with EFBIG before anything is written; two entries of one name fail with
// EEXIST. On failure, what was written stays for the caller to remove with the folder. `names` (when
// given) receives the names of the files written.
FileResult UnzipAllToFolder(std::span<const uint8_t> zip, const std::filesystem::path& folder, uint64_t maxTotal,
                            std::size_t maxEntries, std::vector<std::string>* names = nullptr);

}  // namespace tw
