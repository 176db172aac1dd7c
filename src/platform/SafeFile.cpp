#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/BulkAllocator.h"
#include "platform/Log.h"
#include "platform/TextTools.h"

namespace tw {
namespace {

constexpr size_t kWriteBuffer = 64 * 1024;

std::string Describe(std::string_view what, const std::string& path, int code) {
    std::string text(what);
    text += " '";
    text += path;
    text += "': ";
    text += ErrnoText(code);
    return text;
}

FileResult FailWith(std::string_view what, const std::string& path, int code) {
    return FileResult::Failure(code, Describe(what, path, code));
}

// ---- fault injection ----
struct Faults {
    std::mutex mutex;
    int nth[4] = {0, 0, 0, 0};
    int error[4] = {0, 0, 0, 0};
    int seen[4] = {0, 0, 0, 0};
    size_t maxWrite = 0;
    std::function<void()> atMoment[2];
};

Faults& GetFaults() {
    static Faults faults;
    return faults;
}

// Whether the current call of `step` is the one that must fail; sets errno when so.
bool Faulted(FileStep step) {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    const auto i = static_cast<size_t>(step);
    if (f.nth[i] <= 0) return false;
    if (++f.seen[i] != f.nth[i]) return false;
    errno = f.error[i];
    return true;
}

void ReachMoment(FileMoment moment) {
    std::function<void()> action;
    {
        Faults& f = GetFaults();
        std::lock_guard lock(f.mutex);
        std::swap(action, f.atMoment[static_cast<size_t>(moment)]);
    }
    if (action) action();
}

size_t WriteLimit() {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    return f.maxWrite;
}

ssize_t CheckedWrite(int fd, const uint8_t* data, size_t size) {
    if (Faulted(FileStep::write)) return -1;
    if (size_t limit = WriteLimit(); limit > 0) size = std::min(size, limit);
    return ::write(fd, data, size);
}

// Takes a flock, polling until `wait` has passed. Where the file system keeps no such locks, goes on
// without one rather than making the file impossible to save or open.
bool LockWithin(int fd, int operation, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP) return true;
        if (errno != EWOULDBLOCK) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes and reports the result; write errors of some file systems only show here.
    int Close() {
        int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A temporary file is ".<base>.<suffix>.tmp": hidden, and short enough for any file-name limit whatever
// the target's name.
constexpr size_t kTempSuffixLength = 8;
constexpr std::string_view kTempEnd = ".tmp";

std::string TempBase(const std::filesystem::path& target) { return target.filename().string().substr(0, 200); }

std::string TempName(const std::filesystem::path& target) {
    return "." + TempBase(target) + "." + RandomNameLetters(kTempSuffixLength) + std::string(kTempEnd);
}

// Whether `name` is one that TempName gives for a target of the base `base`.
bool IsTempNameFor(std::string_view name, std::string_view base) {
    if (name.size() != 2 + base.size() + kTempSuffixLength + kTempEnd.size()) return false;
    if (name[0] != '.' || name.substr(1, base.size()) != base || name[1 + base.size()] != '.') return false;
    if (!name.ends_with(kTempEnd)) return false;
    const std::string_view suffix = name.substr(2 + base.size(), kTempSuffixLength);
    return suffix.find_first_not_of(kNameLetters) == std::string_view::npos;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the lock that marks a temporary file as a save's own, and checks that the file is still the one
// at `name`: between its creation and the lock, a save that took it for a leftover may have removed it.
bool HoldTemp(int fd, const std::string& name) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Where the file system keeps no such locks, no save can tell whose a temporary file is, and none
        // removes any.
        if (errno == ENOLCK || errno == EOPNOTSUPP) break;
        return false;
    }
    struct stat mine {};
    struct stat there {};
    return ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &there) == 0 && SameInode(mine, there);
}

// Removes the temporary files of `base` in `folder` that no save holds: those of saves that were killed
// or cut off part way, which would otherwise lie there for good, up to the size of the file each.
void RemoveLeftoverTemps(const std::string& folder, const std::string& base) {
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing) return;
    const int dir = ::dirfd(listing.get());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (IsTempNameFor(entry->d_name, base)) names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) {
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        Fd fd(::openat(dir, name.c_str(), O_RDONLY | kFlags));
        if (!fd.valid() && errno == EACCES) fd.Reset(::openat(dir, name.c_str(), O_WRONLY | kFlags));
        struct stat held {};
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save in progress, or no locks here
        // Under the lock the name cannot pass to another save's file; before it, it may have.
        struct stat there {};
        if (::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameInode(held, there)) continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0) {
            LOG_WRITE(LogLevel::Info, "Removed '%s/%s', left by a save that did not end", folder.c_str(), name.c_str());
        }
    }
}

// The file at the end of the chain of links that `path` is, or `path` itself when it is no link.
FileResult FollowLinks(const std::filesystem::path& path, std::filesystem::path& target) {
    target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FileResult::Success();
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
    // A dangling link fails here too: the file it names is not made, lest a mistyped link spawn a copy that
    // the link's owner never sees.
    if (!real) return FailWith("Cannot follow the link", path.string(), errno);
    target = real.get();
    return FileResult::Success();
}

}  // namespace

// ---- FileWriter ----

bool FileWriter::Write(std::span<const uint8_t> bytes) {
    if (failed()) return false;
    if (m_buffer.size() + bytes.size() > kWriteBuffer && !Flush()) return false;
    // Large blocks go straight to the file rather than through a copy.
    if (bytes.size() >= kWriteBuffer) return WriteAll(bytes.data(), bytes.size());
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return true;
}

bool FileWriter::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void FileWriter::Fail(int code, std::string text) {
    if (failed()) return;
    m_result = FileResult::Failure(code != 0 ? code : ECANCELED, std::move(text));
}

bool FileWriter::Flush() {
    if (!WriteAll(m_buffer.data(), m_buffer.size())) return false;
    m_buffer.clear();
    return true;
}

bool FileWriter::WriteAll(const uint8_t* data, size_t size) {
    if (failed()) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = CheckedWrite(m_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_result = FailWith("Cannot write", m_path, errno);
            return false;
        }
        if (n == 0) {
            m_result = FailWith("Cannot write", m_path, EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- the write ----

// One replacement of a file; removes its temporary file unless it was renamed over the target.
class AtomicWrite {
public:
    explicit AtomicWrite(const std::filesystem::path& target) : m_target(target) {}
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;
    ~AtomicWrite() {
        // Removed while still locked, so that no other save removes a file of the same name meanwhile.
        if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    }

    FileResult Run(const WriteCallback& produce, std::chrono::milliseconds lockWait, Links links) {
        if (m_target.empty() || !m_target.has_filename()) return FailWith("Cannot write", m_target.string(), EINVAL);
        if (links == Links::follow) {
            const std::filesystem::path named = m_target;
            if (FileResult r = FollowLinks(named, m_target); !r) return r;
        }
        const std::string target = m_target.string();

        // An existing target is opened for writing although it is never written through this handle:
        // that refuses a read-only file as saving in place would, and gives a handle to lock.
        Fd existing(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (existing.valid()) {
            if (::fstat(existing.get(), &st) != 0) return FailWith("Cannot examine", target, errno);
            if (!S_ISREG(st.st_mode)) return FailWith("Cannot replace", target, EINVAL);
            if (!LockWithin(existing.get(), LOCK_EX, lockWait)) return FailWith("Cannot lock", target, errno);
        } else if (errno != ENOENT) {
            return FailWith("Cannot open", target, errno);
        }

        RemoveLeftoverTemps(Folder(), TempBase(m_target));
        if (FileResult r = CreateTemp(); !r) return r;
        if (existing.valid()) {
            // Keep the file's owner where the process may (a root process saving a user's file), and its
            // permission bits, without set-id bits.
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
                [[maybe_unused]] int ignored = ::fchown(m_temp.get(), st.st_uid, st.st_gid);
            }
            if (::fchmod(m_temp.get(), st.st_mode & 0777) != 0) return FailWith("Cannot set the mode of", m_tempPath, errno);
        }

        FileWriter writer(m_temp.get(), m_tempPath);
        bool produced = produce(writer);
        if (produced) writer.Flush();
        if (!produced && !writer.failed()) writer.Fail(ECANCELED, "Writing '" + target + "' was abandoned");
        if (writer.failed()) return writer.m_result;

        if (Faulted(FileStep::fsync) || ::fsync(m_temp.get()) != 0) return FailWith("Cannot flush", m_tempPath, errno);
        // The lock goes with the last handle: a second one keeps it until the file has its final name.
        m_lockHolder.Reset(::fcntl(m_temp.get(), F_DUPFD_CLOEXEC, 0));
        if (!m_lockHolder.valid()) return FailWith("Cannot keep the lock of", m_tempPath, errno);
        if (m_temp.Close() != 0) return FailWith("Cannot close", m_tempPath, errno);
        ReachMoment(FileMoment::beforeRename);
        if (Faulted(FileStep::rename) || ::rename(m_tempPath.c_str(), target.c_str()) != 0) {
            return FailWith("Cannot rename over", target, errno);
        }
        m_tempPath.clear();

        // The new file is in place; a folder that cannot be flushed does not undo that, so this is
        // best effort (some file systems refuse fsync on folders).
        Fd dir(::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid()) ::fsync(dir.get());
        return FileResult::Success();
    }

private:
    std::string Folder() const {
        std::filesystem::path folder = m_target.parent_path();
        return folder.empty() ? std::string(".") : folder.string();
    }

    FileResult CreateTemp() {
        const std::filesystem::path folder = Folder();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = (folder / TempName(m_target)).string();
            int fd = -1;
            if (!Faulted(FileStep::create)) {
                fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
            }
            if (fd < 0) {
                if (errno == EINTR || errno == EEXIST) continue;
                return FailWith("Cannot create a temporary file in", folder.string(), errno);
            }
            Fd temp(fd);
            ReachMoment(FileMoment::tempMade);
            if (!HoldTemp(temp.get(), name)) continue;  // taken for a leftover: start again under another name
            m_temp.Reset(temp.Release());
            m_tempPath = std::move(name);
            return FileResult::Success();
        }
        return FailWith("Cannot create a temporary file in", folder.string(), EEXIST);
    }

    std::filesystem::path m_target;  // the file that is replaced, at the end of any links
    Fd m_temp;
    Fd m_lockHolder;
    std::string m_tempPath;  // empty once renamed
};

FileResult WriteFileAtomically(const std::filesystem::path& path, const WriteCallback& produce,
                               std::chrono::milliseconds lockWait, Links links) {
    AtomicWrite write(path);
    return write.Run(produce, lockWait, links);
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                               std::chrono::milliseconds lockWait, Links links) {
    return WriteFileAtomically(path, [bytes](FileWriter& w) { return w.Write(bytes); }, lockWait, links);
}

// ---- reading ----

namespace {

// Opens a regular file for reading whole under a shared lock; `size` is its size under the lock.
FileResult OpenWholeFile(const std::string& name, uint64_t maxSize, std::chrono::milliseconds lockWait, Fd& fd,
                         size_t& size) {
    // Non-blocking so that a named pipe cannot hang the open; it is refused below.
    fd.Reset(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return FailWith("Cannot open", name, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FailWith("Cannot examine", name, errno);
    if (S_ISDIR(st.st_mode)) return FailWith("Cannot read", name, EISDIR);
    if (!S_ISREG(st.st_mode)) return FailWith("Cannot read", name, EINVAL);
    if (!LockWithin(fd.get(), LOCK_SH, lockWait)) return FailWith("Cannot lock", name, errno);
    // The size under the lock counts; a writer in place may have changed it meanwhile.
    if (::fstat(fd.get(), &st) != 0) return FailWith("Cannot examine", name, errno);
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize) return FailWith("Cannot read", name, EFBIG);
    size = static_cast<size_t>(st.st_size);
    return FileResult::Success();
}

// ReadWholeFile into a block that is not cleared first.
FileResult ReadWholeBlock(const std::filesystem::path& path, ByteBlock& out, uint64_t maxSize,
                          std::chrono::milliseconds lockWait) {
    out.Clear();
    const std::string name = path.string();
    Fd fd;
    size_t size = 0;
    if (FileResult opened = OpenWholeFile(name, maxSize, lockWait, fd, size); !opened) return opened;

    try {
        // Copied rather than mapped: with a mapping, a file that another program cuts short during the
        // load (a sync tool rewriting it in place) would crash the program instead of reading as damaged.
        out.Resize(size);
        size_t done = 0;
        for (;;) {
            if (done == out.size()) {
                // Almost always the end of the file. A one-byte probe tells without growing the block,
                // which would copy the whole file once more.
                uint8_t probe;
                ssize_t n = ::read(fd.get(), &probe, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) throw std::system_error(errno, std::generic_category());
                if (n == 0) break;
                // The file has grown since fstat: go on in steps, within the bound.
                if (done >= maxSize) throw std::system_error(EFBIG, std::generic_category());
                out.Resize(static_cast<size_t>(std::min<uint64_t>(maxSize, done + kWriteBuffer)));
                out.data()[done++] = probe;
                continue;
            }
            ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category());
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        out.Resize(done);
    } catch (const std::bad_alloc&) {
        out.Clear();
        return FailWith("Cannot read", name, ENOMEM);
    } catch (const std::system_error& e) {
        out.Clear();
        return FailWith("Cannot read", name, e.code().value());
    }
    return FileResult::Success();
}

}  // namespace

FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, uint64_t maxSize,
                         std::chrono::milliseconds lockWait) {
    out.clear();
    ByteBlock block;
    FileResult result = ReadWholeBlock(path, block, maxSize, lockWait);
    if (!result) return result;
    try {
        out.assign(block.data(), block.data() + block.size());
    } catch (const std::bad_alloc&) {
        out = {};
        return FailWith("Cannot read", path.string(), ENOMEM);
    }
    return result;
}

FileResult StartReadingWholeFile(const std::filesystem::path& path, std::unique_ptr<ArrivingBytes>& out,
                                 uint64_t maxSize, std::chrono::milliseconds lockWait) {
    out.reset();
    const std::string name = path.string();
    auto fd = std::make_shared<Fd>();
    size_t size = 0;
    if (FileResult opened = OpenWholeFile(name, maxSize, lockWait, *fd, size); !opened) return opened;
    ByteBlock block;
    try {
        block = ByteBlock(size);
    } catch (const std::bad_alloc&) {
        return FailWith("Cannot read", name, ENOMEM);
    }
    // The size under the lock is what is read: a file that grows meanwhile is read up to it, one that
    // shrinks ends early, and the reader finds it cut short.
    out = std::make_unique<ArrivingBytes>(
        std::move(block), [fd, name](ArrivingBytes& bytes, std::stop_token stop) -> std::string {
            // Steps small enough that the reader starts soon, large enough to cost few calls.
            constexpr size_t kStep = size_t{2} << 20;
            size_t done = 0;
            while (done < bytes.Size() && !stop.stop_requested()) {
                const ssize_t n = ::read(fd->get(), bytes.Data() + done, std::min(kStep, bytes.Size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return FailWith("Cannot read", name, errno).text;
                if (n == 0) break;
                done += static_cast<size_t>(n);
                bytes.Arrive(done);
            }
            return {};
        });
    return FileResult::Success();
}

// ---- fault injection ----

void InjectFileFaultForTesting(FileStep step, int nth, int error) {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    const auto i = static_cast<size_t>(step);
    f.nth[i] = nth;
    f.error[i] = error;
    f.seen[i] = 0;
}

void AtFileMomentForTesting(FileMoment moment, std::function<void()> action) {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    f.atMoment[static_cast<size_t>(moment)] = std::move(action);
}

void LimitWriteSizeForTesting(size_t maxBytes) {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    f.maxWrite = maxBytes;
}

void ClearFileFaultsForTesting() {
    Faults& f = GetFaults();
    std::lock_guard lock(f.mutex);
    for (size_t i = 0; i < 4; ++i) f.nth[i] = f.error[i] = f.seen[i] = 0;
    f.maxWrite = 0;
    for (auto& action : f.atMoment) action = nullptr;
}

FileStamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace tw
