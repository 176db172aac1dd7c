// Writing a file so that a failure never costs the previous file, and reading a whole file with a bound.
//
// WriteFileAtomically writes a temporary file beside the target, checks every write, flushes it to the
// disk and renames it over the target. On any failure the temporary file is removed, the target keeps
// every byte it had, and the result carries the errno of the step that failed, so callers can tell a full
// disk (ENOSPC), a read-only file or folder (EACCES, EROFS, EPERM), a missing folder (ENOENT, ENOTDIR)
// and a file locked by someone else (EWOULDBLOCK) apart, and show the system's words for it.
// A target reached through a symbolic link (or a chain of them) is written where the chain ends, and the
// links stay. A save in progress holds its temporary file locked, so that a later save can tell the
// temporary files of saves that never ended (a killed program) from those of saves still going on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ArrivingBytes.h"
#include "platform/ByteBlock.h"

namespace tw {

// Outcome of a file operation: an errno value (0 on success) and a text for the log that names the
// step and the file.
struct FileResult {
    int code = 0;
    std::string text;

    bool ok() const { return code == 0; }
    explicit operator bool() const { return ok(); }
    static FileResult Success() { return {}; }
    static FileResult Failure(int code, std::string text) { return {code, std::move(text)}; }
};

// How long a writer waits for readers' shared locks (and a reader for a writer's lock) to go away before
// it gives up with EWOULDBLOCK.
inline constexpr std::chrono::milliseconds kDefaultLockWait{2000};

// Handed to the producer of a file's content. Writes are buffered; every system call is checked.
class FileWriter {
public:
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // False once anything failed; later writes do nothing.
    bool Write(std::span<const uint8_t> bytes);
    bool Write(std::string_view text);
    // The producer gives up (a damaged source, say); the file is not replaced and the result carries this.
    void Fail(int code, std::string text);
    bool failed() const { return !m_result.ok(); }

private:
    friend class AtomicWrite;
    FileWriter(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    bool Flush();
    bool WriteAll(const uint8_t* data, size_t size);

    int m_fd;
    std::string m_path;  // of the temporary file, for error texts
    std::vector<uint8_t> m_buffer;
    FileResult m_result;
};

// Writes the content; returns false when it could not produce all of it (after Fail, or when a write
// failed). An exception from the producer removes the temporary file and passes on.
using WriteCallback = std::function<bool(FileWriter&)>;

// What a write does with a target that is a symbolic link.
enum class Links {
    follow,   // writes the file at the end of the chain; a dangling chain or a loop fails (ENOENT, ELOOP)
    replace,  // puts the new file in place of the link (files unpacked into a folder, which never write out of it)
};

// Replaces (or creates) `path` with `bytes`. An existing target keeps its permission bits (and, where
// the process may, its owner); a new file gets 0644 less the umask. While writing, an existing target is
// held under an exclusive advisory lock; a target that cannot be opened for writing (a read-only file)
// fails with that error before anything is written. Before its own temporary file is made, the write
// removes those of its target's name that earlier writes left and no write in progress holds.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                               std::chrono::milliseconds lockWait = kDefaultLockWait, Links links = Links::follow);
FileResult WriteFileAtomically(const std::filesystem::path& path, const WriteCallback& produce,
                               std::chrono::milliseconds lockWait = kDefaultLockWait, Links links = Links::follow);

// Files larger than this are refused by ReadWholeFile unless the caller passes another bound.
inline constexpr uint64_t kDefaultMaxFileSize = uint64_t{2} << 30;

// Reads a regular file whole into `out` under a shared advisory lock. A file larger than `maxSize`
// fails with EFBIG before anything is allocated; a directory with EISDIR, another kind of file with
// EINVAL. On failure `out` is empty.
FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                         uint64_t maxSize = kDefaultMaxFileSize,
                         std::chrono::milliseconds lockWait = kDefaultLockWait);
// Opens the file as ReadWholeFile does, failing as it does, and then reads it on a thread of its own into
// `out`, holding the lock until done, while the caller reads what has arrived. A read error shows in
// out->Finish(); a file that shrank meanwhile arrives shorter than out->Size().
FileResult StartReadingWholeFile(const std::filesystem::path& path, std::unique_ptr<ArrivingBytes>& out,
                                 uint64_t maxSize = kDefaultMaxFileSize,
                                 std::chrono::milliseconds lockWait = kDefaultLockWait);

// What a file on disk is at a moment: which file (device and inode), its size and its modification time.
// Two stamps that differ mean another program wrote or replaced the file between them.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of `path` now; one that does not exist when the file cannot be looked at.
FileStamp StampOf(const std::filesystem::path& path);

// ---- fault injection for tests ----
// The steps of WriteFileAtomically that a test can make fail.
enum class FileStep { create, write, fsync, rename };
// From now on, the `nth` (1 = next) system call of `step` made by WriteFileAtomically fails with
// `error` (EINTR is retried like a real interruption). One fault per step; the count restarts here.
void InjectFileFaultForTesting(FileStep step, int nth, int error);
// Moments of WriteFileAtomically at which a test acts as another process could: just after the temporary
// file was made (before it is locked), and just before it is renamed over the target.
enum class FileMoment { tempMade, beforeRename };
// `action` runs once, at the next `moment` of any write on any thread.
void AtFileMomentForTesting(FileMoment moment, std::function<void()> action);
// Makes every write system call take at most `maxBytes` bytes (0: no limit), as a short write would.
void LimitWriteSizeForTesting(size_t maxBytes);
// Withdraws every fault, limit and moment's action.
void ClearFileFaultsForTesting();

}  // namespace tw
