#include "platform/TempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {

bool UniqueFd::Close() {
    if (m_fd < 0) {
        return true;
    }
    const int rc = ::close(std::exchange(m_fd, -1));
    return rc == 0;
}

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

namespace {

constexpr const char* kRunPrefix = "run-";

std::string BaseFolder(const std::string& override) {
    if (!override.empty()) {
        return override;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/') {
        return tmp;
    }
    return "/tmp";
}

std::string UsualUserFolder(const std::string& base) { return base + "/tickwise-" + std::to_string(::geteuid()); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new folder (mode 0700) named after `pattern`, whose last six characters "XXXXXX" become a name nobody
// else took first; "" with errno set when none can be made.
std::string MakeFreshFolder(const std::string& pattern) {
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) != nullptr ? std::string(buf.data()) : std::string();
}

// True when `dir` is a real folder (not a link to one) that belongs to this user and that nobody else
// may enter.
bool IsPrivateFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & 077) == 0;
    ::close(fd);
    return ok;
}

// Takes the lock of a run's folder without waiting; false while another open of it holds the lock, in this
// process or another. Where the file system keeps no such locks nobody gets one, so no folder counts as a
// dead run's there.
bool TakeRunLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

struct TempState {
    std::mutex mutex;
    std::string baseOverride;
    std::string userDir;  // "" until made
    std::string runDir;   // "" until made
    UniqueFd runLock;     // this run's folder, locked while the run lives
    bool ended = false;

    std::string UserDirLocked(std::string* error) {
        // The folder may have been cleared away by a cleaner since it was made; check it on every use.
        if (userDir.empty() || !IsPrivateFolder(userDir)) {
            userDir = MakeUserDirLocked(error);
        }
        return userDir;
    }

    std::string MakeUserDirLocked(std::string* error) const {
        const std::string base = BaseFolder(baseOverride);
        const std::string name = UsualUserFolder(base);
        if (::mkdir(name.c_str(), 0700) == 0 || errno == EEXIST) {
            if (IsPrivateFolder(name)) {
                return name;
            }
        }
        // The usual name is taken by someone else's folder, a link or a file: make a fresh one instead.
        if (std::string fresh = MakeFreshFolder(name + "-XXXXXX"); !fresh.empty() && IsPrivateFolder(fresh)) {
            return fresh;
        }
        if (error != nullptr) {
            *error = "Cannot create a private temporary folder in " + base + ": " + std::strerror(errno);
        }
        return {};
    }

    std::string RunDirLocked(std::string* error) {
        if (ended) {
            errno = ECANCELED;
            if (error != nullptr) {
                *error = "The program's temporary folder is closed: the program is ending";
            }
            return {};
        }
        if (!runDir.empty() && IsPrivateFolder(runDir)) {
            return runDir;
        }
        runDir.clear();
        runLock.Reset();
        const std::string user = UserDirLocked(error);
        if (user.empty()) {
            return {};
        }
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::string made = MakeFreshFolder(user + "/" + kRunPrefix + "XXXXXX");
            if (made.empty()) {
                break;
            }
            // Between its making and its lock a start that cleans up may take the folder for a dead run's: then
            // it is that start's to remove, and another is made. Once it is locked here, no start takes it.
            UniqueFd fd(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd || (!TakeRunLock(fd.Get()) && errno == EWOULDBLOCK)) {
                continue;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd.Get(), &held) != 0 || ::lstat(made.c_str(), &named) != 0 || !SameFile(held, named)) {
                continue;
            }
            runDir = made;
            runLock = std::move(fd);
            return runDir;
        }
        if (error != nullptr) {
            *error = "Cannot create a private temporary folder in " + user + ": " + std::strerror(errno);
        }
        return {};
    }

    void EndRunLocked() {
        // Removed before the lock goes, so that no start takes the folder while it is being emptied.
        if (!runDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(runDir, ec);
            runDir.clear();
        }
        runLock.Reset();
    }
};

TempState& State() {
    static TempState state;
    return state;
}

}  // namespace

std::string UserTempDir(std::string* error) {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    return s.UserDirLocked(error);
}

std::string PrivateTempDir(std::string* error) {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    return s.RunDirLocked(error);
}

std::size_t RemoveTempFilesOfEndedRuns() {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    // Only the usual folder holds runs of other processes; a folder of its own made beside it serves one run.
    const std::string user = UsualUserFolder(BaseFolder(s.baseOverride));
    if (!IsPrivateFolder(user)) {
        return 0;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(user.c_str()), &::closedir);
    if (!listing) {
        return 0;
    }
    const int dir = ::dirfd(listing.get());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (std::strncmp(entry->d_name, kRunPrefix, std::strlen(kRunPrefix)) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    std::size_t removed = 0;
    for (const std::string& name : names) {
        UniqueFd run(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!run || !TakeRunLock(run.Get())) {
            continue;  // its program still runs (this one's own included)
        }
        // The lock is held until the folder is gone; the name must still be the folder that was locked.
        struct stat held {};
        struct stat named {};
        if (::fstat(run.Get(), &held) != 0 || ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(held, named)) {
            continue;
        }
        std::error_code ec;
        std::filesystem::remove_all(user + "/" + name, ec);
        if (!ec) {
            ++removed;
        }
    }
    return removed;
}

void EndRunTempFolder() {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    s.ended = true;
    s.EndRunLocked();
}

void SetTempBaseForTesting(const std::string& base) {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    s.EndRunLocked();
    s.ended = false;
    s.baseOverride = base;
    s.userDir.clear();
}

UniqueFd CreateTempFile(std::string& path) {
    path.clear();
    const std::string dir = PrivateTempDir();
    if (dir.empty()) {
        if (errno == 0) {
            errno = EACCES;
        }
        return UniqueFd();
    }
    std::string templ = dir + "/TKWXXXXXX.tmp";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = ::mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return UniqueFd();
    }
    // mkostemps already asks for 0600; make it so whatever the umask says about group and others.
    ::fchmod(fd, 0600);
    path.assign(buf.data());
    return UniqueFd(fd);
}

bool RemoveTempFile(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string CreateTempFolder() {
    const std::string dir = UserTempDir();
    if (dir.empty()) {
        if (errno == 0) {
            errno = EACCES;
        }
        return {};
    }
    return MakeFreshFolder(dir + "/TKWXXXXXX");
}

bool RemoveTempFolder(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

}  // namespace tw
