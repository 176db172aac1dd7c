#include "platform/Zip.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "platform/ArrivingBytes.h"
#include "platform/BulkAllocator.h"
#include "platform/ByteBlock.h"
#include "platform/TempFiles.h"

namespace tw {
namespace {

// An entry may claim this much beyond the Deflate ratio (headers and tiny streams).
constexpr uint64_t kRatioMargin = 4096;
// unzReadCurrentFile and zipWriteInFileInZip take an unsigned length and return an int.
constexpr uint64_t kMaxCall = uint64_t{1} << 30;
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxEntryName = 0xFFFF;
// The Deflate level of a zipped portfolio, as the entry's header states it. Quotations are random-looking
// doubles that no level packs much tighter (the fastest level stays within 5 % of the best in size), so the
// fastest one is taken.
constexpr int kDeflateLevel = 1;
// igzip's fastest level that still looks for matches; its level 0 packs this data a quarter worse.
constexpr int kIgzipLevel = 1;

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

// A zip archive in memory for minizip: reading from a fixed buffer, or writing into a growing vector
// (the writer seeks back to complete each local header).
struct MemoryStream {
    const uint8_t* in = nullptr;
    size_t inSize = 0;
    std::vector<uint8_t>* out = nullptr;
    uint64_t pos = 0;
    bool error = false;

    uint64_t Size() const { return out != nullptr ? out->size() : inSize; }
    const uint8_t* Data() const { return out != nullptr ? out->data() : in; }
};

MemoryStream& StreamOf(voidpf stream) { return *static_cast<MemoryStream*>(stream); }

voidpf OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
    MemoryStream& s = StreamOf(stream);
    uint64_t left = s.pos < s.Size() ? s.Size() - s.pos : 0;
    uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
    if (n > 0) std::memcpy(buf, s.Data() + s.pos, n);
    s.pos += n;
    // minizip reads a header byte past the end as 0 unless the stream reports an error, which would let
    // a truncated archive pass; it always asks for bytes that must be there.
    if (n < size) s.error = true;
    return n;
}

uLong WriteMemory(voidpf, voidpf stream, const void* buf, uLong size) {
    MemoryStream& s = StreamOf(stream);
    if (s.out == nullptr || size == 0) return 0;
    // No exception may cross the C library.
    try {
        if (s.pos + size > s.out->size()) s.out->resize(static_cast<size_t>(s.pos + size));
    } catch (const std::exception&) {
        s.error = true;
        return 0;
    }
    std::memcpy(s.out->data() + s.pos, buf, size);
    s.pos += size;
    return size;
}

ZPOS64_T TellMemory(voidpf, voidpf stream) { return StreamOf(stream).pos; }

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryStream& s = StreamOf(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = s.pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = s.Size(); break;
        default: return -1;
    }
    if (offset > s.Size() || base > s.Size() - offset) return -1;
    s.pos = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf) { return 0; }

int ErrorMemory(voidpf, voidpf stream) { return StreamOf(stream).error ? 1 : 0; }

zlib_filefunc64_def MemoryFunctions(MemoryStream& stream) {
    zlib_filefunc64_def f{};
    f.zopen64_file = OpenMemory;
    f.zread_file = ReadMemory;
    f.zwrite_file = WriteMemory;
    f.ztell64_file = TellMemory;
    f.zseek64_file = SeekMemory;
    f.zclose_file = CloseMemory;
    f.zerror_file = ErrorMemory;
    f.opaque = &stream;
    return f;
}

struct UnzCloser {
    void operator()(unzFile f) const { unzClose(f); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

struct ZipCloser {
    void operator()(zipFile f) const { zipClose(f, nullptr); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// A zip archive read from memory; `bytes` must outlive it.
class MemoryUnzip {
public:
    explicit MemoryUnzip(std::span<const uint8_t> bytes) {
        m_stream.in = bytes.data();
        m_stream.inSize = bytes.size();
        zlib_filefunc64_def functions = MemoryFunctions(m_stream);
        m_handle.reset(unzOpen2_64("memory", &functions));
    }
    unzFile get() const { return m_handle.get(); }

private:
    MemoryStream m_stream;  // declared first: minizip closes it when the handle goes
    UnzHandle m_handle;
};

enum class EntryProblem { none, damaged, tooLarge, unsupported };

// Checks the current entry's header before anything is allocated for it; `size` gets its declared size
// and `header` (when given) the header itself.
EntryProblem CheckCurrentEntry(unzFile uf, uint64_t archiveSize, uint64_t maxSize, uint64_t maxRatio,
                               uint64_t& size, std::string& why, unz_file_info64* header = nullptr) {
    unz_file_info64 own{};
    unz_file_info64& info = header != nullptr ? *header : own;
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        why = "the entry's header is damaged";
        return EntryProblem::damaged;
    }
    if ((info.flag & 1) != 0) {
        why = "the entry is encrypted";
        return EntryProblem::unsupported;
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        why = "the entry uses compression method " + std::to_string(info.compression_method);
        return EntryProblem::unsupported;
    }
    if (info.compressed_size > archiveSize) {
        why = "the entry claims more compressed bytes than the archive holds";
        return EntryProblem::damaged;
    }
    size = info.uncompressed_size;
    if (size > maxSize) {
        why = "the entry claims " + std::to_string(size) + " bytes, more than the limit of " +
              std::to_string(maxSize);
        return EntryProblem::tooLarge;
    }
    if (info.compression_method == 0 && size != info.compressed_size) {
        why = "a stored entry whose sizes differ";
        return EntryProblem::damaged;
    }
    const uint64_t ratio = std::min(maxRatio, kDeflateMaxRatio);
    if (info.compression_method == Z_DEFLATED && size > info.compressed_size * ratio + kRatioMargin) {
        why = "the entry claims " + std::to_string(size) + " bytes from " + std::to_string(info.compressed_size) +
              " compressed bytes, more than " +
              (ratio == kDeflateMaxRatio ? std::string("Deflate can produce")
                                         : std::to_string(ratio) + " times as many");
        return EntryProblem::tooLarge;
    }
    return EntryProblem::none;
}

// Unpacks the current entry of `size` declared bytes, either straight into `into` (which has room for
// them) or in chunks through `consume`; checks that the data yields exactly that many bytes and the CRC.
bool ReadCurrentEntry(unzFile uf, uint64_t size, uint8_t* into,
                      const std::function<bool(std::span<const uint8_t>)>& consume, std::string& why) {
    if (unzOpenCurrentFile(uf) != UNZ_OK) {
        why = "the entry's local header is damaged";
        return false;
    }
    std::vector<uint8_t> chunk(into != nullptr ? 0 : kChunk);
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        uint64_t want = std::min<uint64_t>(size - done, into != nullptr ? kMaxCall : chunk.size());
        uint8_t* dest = into != nullptr ? into + done : chunk.data();
        int n = unzReadCurrentFile(uf, dest, static_cast<unsigned>(want));
        if (n <= 0) {
            why = n == 0 ? "the entry's data ends early" : "the entry's data is damaged";
            ok = false;
        } else if (into == nullptr && !consume(std::span<const uint8_t>(dest, static_cast<size_t>(n)))) {
            why = "the unpacked data could not be stored";
            ok = false;
        } else {
            done += static_cast<uint64_t>(n);
        }
    }
    int closed = unzCloseCurrentFile(uf);
    if (ok && closed != UNZ_OK) {
        why = closed == UNZ_CRCERROR ? "the entry's CRC is wrong" : "the entry's data is damaged";
        ok = false;
    }
    return ok;
}

// Inflates `packed` (a raw Deflate stream) into `bytes`, which must become exactly its size, as the
// data arrives; checks the CRC. "" when all is well, else why not.
std::string InflateArriving(std::span<const uint8_t> packed, uint32_t crc, ArrivingBytes& bytes,
                            const std::stop_token& stop, const std::function<void(size_t)>& consumed) {
    // Steps small enough that a reader starts soon and the output is still in cache for the CRC.
    constexpr size_t kStep = size_t{1} << 20;
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // The CRC of the output is computed on the way; no header or trailer is expected.
    state->crc_flag = ISAL_GZIP_NO_HDR;
    size_t fed = 0;
    size_t produced = 0;
    const size_t size = bytes.Size();
    uint8_t overflow[64];
    for (;;) {
        if (stop.stop_requested()) return "unpacking stopped";
        if (state->avail_in == 0 && fed < packed.size()) {
            const size_t n = std::min<size_t>(packed.size() - fed, kMaxCall);
            state->next_in = const_cast<uint8_t*>(packed.data() + fed);
            state->avail_in = static_cast<uint32_t>(n);
            fed += n;
        }
        // Once the declared size is reached, a little room beyond tells data that runs past it.
        const bool full = produced == size;
        const size_t room = full ? sizeof overflow : std::min(kStep, size - produced);
        state->next_out = full ? overflow : bytes.Data() + produced;
        state->avail_out = static_cast<uint32_t>(room);
        const uint32_t inBefore = state->avail_in;
        const int result = isal_inflate(state.get());
        if (result < 0) return "the entry's data is damaged";
        const size_t made = room - state->avail_out;
        if (full && made > 0) return "the entry's data runs past its size, so its CRC is wrong";
        if (made > 0) {
            produced += made;
            bytes.Arrive(produced);
        }
        if (consumed) consumed(fed - state->avail_in);
        if (state->block_state == ISAL_BLOCK_FINISH) break;
        if (made == 0 && state->avail_in == inBefore && fed == packed.size()) return "the entry's data ends early";
    }
    if (produced != size) return "the entry's data ends early";
    if (state->crc != crc) return "the entry's CRC is wrong";
    return {};
}

// Where the current Deflate entry's data lies in `zip`; false (and `why`) when it does not fit.
bool LocateDeflatedData(unzFile uf, std::span<const uint8_t> zip, const unz_file_info64& info, size_t& at,
                        std::string& why) {
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK) {
        why = "the entry's local header is damaged";
        return false;
    }
    const uint64_t pos = unzGetCurrentFileZStreamPos64(uf);
    unzCloseCurrentFile(uf);
    if (pos > zip.size() || info.compressed_size > zip.size() - pos) {
        why = "the entry's data ends early";
        return false;
    }
    at = static_cast<size_t>(pos);
    return true;
}

// Starts unpacking the first entry of `bytes` into `out`: a Deflate entry on a thread of its own (or
// to its end before returning, with `wait`), a stored one at once. With `keep` (the block that holds
// `bytes`), a Deflate entry takes it over once the checks have passed and gives its memory back as the
// data is inflated.
bool StartUnpackingFirstEntry(std::span<const uint8_t> bytes, ByteBlock* keep, size_t maxSize, uint64_t maxRatio,
                              bool wait, std::unique_ptr<ArrivingBytes>& out, std::string& why) {
    MemoryUnzip zip(bytes);
    if (zip.get() == nullptr) {
        why = "not a zip archive";
        return false;
    }
    if (unzGoToFirstFile(zip.get()) != UNZ_OK) {
        why = "the zip archive holds no entry";
        return false;
    }
    uint64_t size = 0;
    unz_file_info64 info{};
    if (CheckCurrentEntry(zip.get(), bytes.size(), maxSize, maxRatio, size, why, &info) != EntryProblem::none) {
        return false;
    }
    size_t at = 0;
    if (info.compression_method == Z_DEFLATED && !LocateDeflatedData(zip.get(), bytes, info, at, why)) return false;
    ByteBlock block;
    try {
        // Not cleared first: unpacking writes every byte or fails.
        block = ByteBlock(static_cast<size_t>(size));
    } catch (const std::exception&) {
        why = "no memory for " + std::to_string(size) + " bytes";
        return false;
    }
    if (info.compression_method != Z_DEFLATED) {
        if (!ReadCurrentEntry(zip.get(), size, block.data(), {}, why)) return false;
        out = std::make_unique<ArrivingBytes>(std::move(block));
        return true;
    }
    const std::span<const uint8_t> packed = bytes.subspan(at, static_cast<size_t>(info.compressed_size));
    auto keeper = std::make_shared<ByteBlock>(keep != nullptr ? std::move(*keep) : ByteBlock());
    const uint32_t crc = static_cast<uint32_t>(info.crc);
    out = std::make_unique<ArrivingBytes>(
        std::move(block),
        [packed, keeper, crc](ArrivingBytes& arriving, std::stop_token stop) {
            std::function<void(size_t)> consumed;
            if (!keeper->empty()) {
                const size_t offset = static_cast<size_t>(packed.data() - keeper->data());
                consumed = [&keeper, offset](size_t n) { ReleaseHugePages(keeper->data(), offset + n); };
            }
            return InflateArriving(packed, crc, arriving, stop, consumed);
        },
        wait);
    return true;
}

// Raw Deflate of `data` into `out` in one pass. Sized from the input with room to spare, so the output
// grows only for data that does not pack at all; igzip takes at most 4 GiB a call.
bool Deflate(std::span<const uint8_t> data, ByteBlock& out) {
    constexpr size_t kMaxStep = size_t{1} << 30;
    try {
        std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
        out.Resize(data.size() + data.size() / 8 + 4096);
        // The initialisation leaves the caller's fields (input, output) as they were.
        isal_zstream stream{};
        isal_deflate_init(&stream);
        stream.level = kIgzipLevel;
        stream.level_buf = levelBuffer.data();
        stream.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
        stream.flush = NO_FLUSH;
        size_t fed = 0;
        size_t produced = 0;
        for (;;) {
            if (stream.avail_in == 0 && fed < data.size()) {
                const size_t n = std::min(data.size() - fed, kMaxStep);
                stream.next_in = const_cast<uint8_t*>(data.data() + fed);
                stream.avail_in = static_cast<uint32_t>(n);
                fed += n;
            }
            stream.end_of_stream = fed == data.size() ? 1 : 0;
            if (produced == out.size()) out.Resize(out.size() + out.size() / 4 + 4096);
            const size_t room = std::min(out.size() - produced, kMaxStep);
            stream.next_out = out.data() + produced;
            stream.avail_out = static_cast<uint32_t>(room);
            if (isal_deflate(&stream) != COMP_OK) return false;
            produced += room - stream.avail_out;
            if (stream.internal_state.state == ZSTATE_END) break;
        }
        out.Resize(produced);
        return true;
    } catch (const std::bad_alloc&) {
        out.Clear();
        return false;
    }
}

}  // namespace

bool IsZipArchive(std::span<const uint8_t> bytes) {
    MemoryUnzip zip(bytes);
    return zip.get() != nullptr;
}

bool UnzipFirstEntry(std::span<const uint8_t> bytes, size_t maxSize, ByteBlock& out, std::string* error,
                     uint64_t maxRatio) {
    out.Clear();
    std::string why;
    std::unique_ptr<ArrivingBytes> unpacked;
    if (StartUnpackingFirstEntry(bytes, nullptr, maxSize, maxRatio, true, unpacked, why)) {
        why = unpacked->Finish();
        if (why.empty()) {
            out = unpacked->TakeBlock();
            return true;
        }
    }
    SetError(error, why);
    return false;
}

bool StartUnzippingFirstEntry(ByteBlock& zip, size_t maxSize, std::unique_ptr<ArrivingBytes>& out,
                              std::string* error, uint64_t maxRatio) {
    out.reset();
    std::string why;
    if (!StartUnpackingFirstEntry(zip.span(), &zip, maxSize, maxRatio, false, out, why)) {
        SetError(error, why);
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> UnzipFirstEntry(std::span<const uint8_t> bytes, size_t maxSize,
                                                    std::string* error, uint64_t maxRatio) {
    ByteBlock block;
    if (!UnzipFirstEntry(bytes, maxSize, block, error, maxRatio)) return std::nullopt;
    try {
        return std::vector<uint8_t>(block.data(), block.data() + block.size());
    } catch (const std::exception&) {
        SetError(error, "no memory for " + std::to_string(block.size()) + " bytes");
        return std::nullopt;
    }
}

bool ZipSingleEntry(std::string_view entryName, std::span<const uint8_t> data, std::vector<uint8_t>& out,
                    std::string* error) {
    out.clear();
    if (entryName.empty() || entryName.size() > kMaxEntryName || entryName.find('\0') != std::string_view::npos) {
        SetError(error, "the entry name cannot be stored");
        return false;
    }
    const std::string name(entryName);
    MemoryStream stream;
    stream.out = &out;
    zlib_filefunc64_def functions = MemoryFunctions(stream);
    auto fail = [&](const char* what) {
        SetError(error, stream.error ? std::string("no memory for the zip archive") : std::string(what));
        out.clear();
        return false;
    };

    ZipHandle zf(zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions));
    if (!zf) return fail("cannot create the zip archive");

    zip_fileinfo info{};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // Compressed in one pass and handed to minizip as the entry's raw data.
    ByteBlock packed;
    if (!Deflate(data, packed)) return fail("no memory for the compressed entry");
    const size_t packedSize = packed.size();
    // The CRC-32 of zip and gzip (RFC 1952).
    const uint32_t crc = crc32_gzip_refl(0, data.data(), data.size());
    try {
        // The headers take the name twice and some hundred bytes besides.
        out.reserve(packedSize + 2 * name.size() + 512);
        AdviseHugePages(out.data(), out.capacity());
    } catch (const std::exception&) {
        return fail("no memory for the zip archive");
    }

    const int zip64 = data.size() >= 0xFFFFFFFFu || packedSize >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip2_64(zf.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                kDeflateLevel, 1, zip64) != ZIP_OK) {
        return fail("cannot add the entry to the zip archive");
    }
    for (size_t done = 0; done < packedSize;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(packedSize - done, kMaxCall));
        if (zipWriteInFileInZip(zf.get(), packed.data() + done, static_cast<unsigned>(n)) != ZIP_OK) {
            return fail("cannot store the entry");
        }
        done += n;
    }
    packed.Clear();
    if (zipCloseFileInZipRaw64(zf.get(), data.size(), crc) != ZIP_OK) return fail("cannot complete the entry");
    // zipClose frees the handle whatever it returns; its result is the archive's last word.
    if (zipClose(zf.release(), nullptr) != ZIP_OK || stream.error) return fail("cannot complete the zip archive");
    return true;
}

bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

FileResult UnzipEntryToFile(const std::filesystem::path& zipPath, std::string_view entryName,
                            const std::filesystem::path& targetFolder, uint64_t maxSize) {
    const std::string name(entryName);
    if (!IsSafeEntryName(entryName)) {
        return FileResult::Failure(EINVAL, "Refusing the zip entry name '" + name + "': it leaves its folder");
    }
    std::vector<uint8_t> bytes;
    if (FileResult r = ReadWholeFile(zipPath, bytes); !r) return r;
    MemoryUnzip zip(bytes);
    if (zip.get() == nullptr) return FileResult::Failure(EINVAL, "'" + zipPath.string() + "' is no zip archive");
    // Case 2: names compared ignoring case.
    if (unzLocateFile(zip.get(), name.c_str(), 2) != UNZ_OK) {
        return FileResult::Failure(ENOENT, "'" + zipPath.string() + "' holds no entry '" + name + "'");
    }
    std::string why;
    uint64_t size = 0;
    switch (CheckCurrentEntry(zip.get(), bytes.size(), maxSize, kDeflateMaxRatio, size, why)) {
        case EntryProblem::none: break;
        case EntryProblem::tooLarge: return FileResult::Failure(EFBIG, "Entry '" + name + "': " + why);
        case EntryProblem::damaged:
        case EntryProblem::unsupported: return FileResult::Failure(EBADMSG, "Entry '" + name + "': " + why);
    }

    const std::filesystem::path target = targetFolder / std::filesystem::path(name);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        return FileResult::Failure(ec.value(), "Cannot create the folder '" + target.parent_path().string() +
                                                   "': " + ec.message());
    }
    // A link in the folder is replaced, never written through: an entry stays inside its folder.
    return WriteFileAtomically(
        target,
        [&](FileWriter& writer) {
            bool ok = ReadCurrentEntry(zip.get(), size, nullptr,
                                       [&](std::span<const uint8_t> chunk) { return writer.Write(chunk); }, why);
            if (!ok) writer.Fail(EBADMSG, "Entry '" + name + "' of '" + zipPath.string() + "': " + why);
            return ok;
        },
        kDefaultLockWait, Links::replace);
}

namespace {

// The name of the current entry; false when its header cannot be read.
bool CurrentEntryName(unzFile uf, std::string& name) {
    unz_file_info64 info{};
    std::vector<char> buf(kMaxEntryName + 1);
    if (unzGetCurrentFileInfo64(uf, &info, buf.data(), static_cast<uLong>(buf.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        return false;
    }
    name.assign(buf.data(), std::min<size_t>(info.size_filename, kMaxEntryName));
    return true;
}

// Opens (making it when missing) the folder `part` inside `parent`, never through a link.
UniqueFd OpenSubfolder(int parent, const std::string& part) {
    if (::mkdirat(parent, part.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileResult Errno(const std::string& what) {
    const int err = errno;
    return FileResult::Failure(err, what + ": " + std::strerror(err));
}

}  // namespace

FileResult UnzipAllToFolder(std::span<const uint8_t> bytes, const std::filesystem::path& folder, uint64_t maxTotal,
                            std::size_t maxEntries, std::vector<std::string>* names) {
    MemoryUnzip zip(bytes);
    if (zip.get() == nullptr) return FileResult::Failure(EINVAL, "not a zip archive");
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return FileResult::Failure(EBADMSG, "damaged zip archive");
    if (global.number_entry > maxEntries) {
        return FileResult::Failure(EFBIG, "the archive holds " + std::to_string(global.number_entry) +
                                              " entries, more than the limit of " + std::to_string(maxEntries));
    }

    // Every name and size first, so a bad entry anywhere leaves nothing written.
    uint64_t total = 0;
    std::string name;
    std::string why;
    for (int r = unzGoToFirstFile(zip.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(zip.get())) {
        if (r != UNZ_OK || !CurrentEntryName(zip.get(), name)) {
            return FileResult::Failure(EBADMSG, "damaged zip archive");
        }
        const bool isFolder = !name.empty() && name.back() == '/';
        if (!IsSafeEntryName(isFolder ? std::string_view(name).substr(0, name.size() - 1) : std::string_view(name))) {
            return FileResult::Failure(EINVAL, "unsafe entry name '" + name + "'");
        }
        uint64_t size = 0;
        if (CheckCurrentEntry(zip.get(), bytes.size(), maxTotal, kDeflateMaxRatio, size, why) != EntryProblem::none) {
            return FileResult::Failure(EBADMSG, "entry '" + name + "': " + why);
        }
        total += size;
        if (total > maxTotal) {
            return FileResult::Failure(EFBIG, "the entries hold more than " + std::to_string(maxTotal) + " bytes");
        }
    }

    UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root) return Errno("cannot open '" + folder.string() + "'");
    for (int r = unzGoToFirstFile(zip.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(zip.get())) {
        if (r != UNZ_OK || !CurrentEntryName(zip.get(), name)) {
            return FileResult::Failure(EBADMSG, "damaged zip archive");
        }
        std::vector<std::string> parts;
        for (size_t start = 0; start < name.size();) {
            const size_t end = std::min(name.find('/', start), name.size());
            parts.emplace_back(name.substr(start, end - start));
            start = end + 1;
        }
        const bool isFolder = name.back() == '/';
        UniqueFd dir;
        int parent = root.Get();
        for (size_t i = 0; i + (isFolder ? 0 : 1) < parts.size(); ++i) {
            dir = OpenSubfolder(parent, parts[i]);
            if (!dir) return Errno("cannot make the folder of '" + name + "'");
            parent = dir.Get();
        }
        if (isFolder) continue;
        UniqueFd out(::openat(parent, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) return Errno("cannot create '" + name + "'");
        uint64_t size = 0;
        if (CheckCurrentEntry(zip.get(), bytes.size(), maxTotal, kDeflateMaxRatio, size, why) != EntryProblem::none) {
            return FileResult::Failure(EBADMSG, "entry '" + name + "': " + why);
        }
        int writeError = 0;
        const auto store = [&](std::span<const uint8_t> chunk) {
            for (size_t done = 0; done < chunk.size();) {
                const ssize_t n = ::write(out.Get(), chunk.data() + done, chunk.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    writeError = n < 0 ? errno : ENOSPC;
                    return false;
                }
                done += static_cast<size_t>(n);
            }
            return true;
        };
        if (!ReadCurrentEntry(zip.get(), size, nullptr, store, why)) {
            if (writeError != 0) {
                return FileResult::Failure(writeError, "cannot write '" + name + "': " + std::strerror(writeError));
            }
            return FileResult::Failure(EBADMSG, "entry '" + name + "': " + why);
        }
        if (!out.Close()) return Errno("cannot write '" + name + "'");
        if (names != nullptr) names->push_back(name);
    }
    return FileResult::Success();
}

}  // namespace tw
