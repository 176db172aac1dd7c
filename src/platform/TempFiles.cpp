#include "platform/TempFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/TextTools.h"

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
// A folder is only ever opened as itself: never through a link that stands at its name.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper than any folder the program makes in a run's folder; the bound keeps a removal's descriptors few.
constexpr int kMaxRemovalDepth = 32;

std::atomic<int> g_runLockFailure{0};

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

std::string UsualName() { return "tickwise-" + std::to_string(::geteuid()); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new entry `prefix` + six random letters + `suffix`, made by `make`, which fails with EEXIST where the name
// is taken; its name, or "" with errno set.
template <class Make>
std::string MakeUnique(const std::string& prefix, const std::string& suffix, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + RandomNameLetters(6) + suffix;
        if (make(name)) {
            return name;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

// The names in folder `dir` that begin with `prefix`, sorted; false with errno set when it cannot be read.
bool ListNames(int dir, const std::string& prefix, std::vector<std::string>& names) {
    names.clear();
    const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        const int why = errno;
        ::close(copy);
        errno = why;
        return false;
    }
    ::rewinddir(listing);  // the copy shares its place with `dir`, which an earlier listing moved
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && name.starts_with(prefix)) {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return true;
}

// Removes everything in folder `dir`, on descriptors alone: a link is removed, never followed, and a folder that
// someone swaps for a link meanwhile is not entered. True when it is empty.
bool EmptyFolder(int dir, int depth = 0) {
    std::vector<std::string> names;
    if (!ListNames(dir, "", names)) {
        return false;
    }
    bool emptied = true;
    for (const std::string& name : names) {
        if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) {
            continue;
        }
        if (errno != EISDIR || depth >= kMaxRemovalDepth) {
            emptied = false;
            continue;
        }
        const UniqueFd sub(::openat(dir, name.c_str(), kOpenFolder));
        if (!sub || !EmptyFolder(sub.Get(), depth + 1) ||
            (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)) {
            emptied = false;
        }
    }
    return emptied;
}

// Why a folder of this user's could not be had at a name.
enum class Refusal {
    None,     // it was had
    Missing,  // nothing has the name
    Taken,    // something that is not this user's folder has it: a link, a file, someone else's folder
    Failed,   // it could not be looked at (no descriptor left, no memory); errno says why
};

// Opens `name` in `dir` as a folder of this user's that nobody else may enter: a real folder (a link standing at
// the name is never followed) that belongs to this user. One of this user's that others may enter is made private
// first, on the opened descriptor, so that nothing else can stand at the name between the check and the change.
UniqueFd OpenOwnFolderAt(int dir, const std::string& name, Refusal& refusal) {
    UniqueFd fd(::openat(dir, name.c_str(), kOpenFolder));
    if (!fd) {
        const int why = errno;
        refusal = why == ENOENT                                                        ? Refusal::Missing
                  : why == ELOOP || why == ENOTDIR || why == EACCES || why == EPERM ? Refusal::Taken
                                                                                      : Refusal::Failed;
        errno = why;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        refusal = Refusal::Failed;
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        refusal = Refusal::Taken;
        errno = EEXIST;
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) {
        refusal = Refusal::Taken;
        return {};
    }
    refusal = Refusal::None;
    return fd;
}

// The first folder of this user's beside the usual one ("tickwise-<uid>-XXXXXX"), in the order of their names, so
// that every run takes the same one; its name, or "" (`fd` invalid) when there is none or none could be looked at.
std::string FirstFolderBeside(int base, const std::string& usual, UniqueFd& fd, Refusal& refusal) {
    std::vector<std::string> names;
    refusal = Refusal::Missing;
    if (!ListNames(base, usual + "-", names)) {
        refusal = Refusal::Failed;
        return {};
    }
    for (const std::string& name : names) {
        fd = OpenOwnFolderAt(base, name, refusal);
        if (fd || refusal == Refusal::Failed) {
            return fd ? name : std::string();
        }
    }
    refusal = Refusal::Missing;
    return {};
}

// Takes the lock of a run's folder without waiting; false while another open of it holds the lock, in this
// process or another. Where the file system keeps no such locks nobody gets one, so no folder counts as a
// dead run's there.
bool TakeRunLock(int fd) {
    if (const int failure = g_runLockFailure.load()) {
        errno = failure;
        return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Removes the folders of ended runs in the user's folder `user`; how many went.
std::size_t RemoveEndedRunsIn(int user) {
    std::vector<std::string> names;
    if (!ListNames(user, kRunPrefix, names)) {
        return 0;
    }
    std::size_t removed = 0;
    for (const std::string& name : names) {
        const UniqueFd run(::openat(user, name.c_str(), kOpenFolder));
        struct stat held {};
        if (!run || ::fstat(run.Get(), &held) != 0 || held.st_uid != ::geteuid() || !TakeRunLock(run.Get())) {
            continue;  // its program still runs (this one's own included), or it is none of ours
        }
        // The lock is held until the folder is gone; the name must still be the folder that was locked.
        struct stat named {};
        if (::fstatat(user, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named)) {
            continue;
        }
        if (EmptyFolder(run.Get()) && ::unlinkat(user, name.c_str(), AT_REMOVEDIR) == 0) {
            ++removed;
        }
    }
    return removed;
}

struct TempState {
    std::mutex mutex;
    std::string baseOverride;
    std::string userDir;   // "" until chosen
    struct stat userId {};  // what userDir was when chosen
    std::string runDir;    // "" until made
    UniqueFd runLock;      // this run's folder, locked while the run lives
    bool ended = false;

    // The user's folder, open; invalid with errno set when there is none. The one chosen before serves as long as
    // its name is still that folder and still private; a failure to look at it (no descriptor left) is no
    // reason to choose another.
    UniqueFd OpenUserDirLocked(std::string* error) {
        if (!userDir.empty()) {
            UniqueFd fd(::open(userDir.c_str(), kOpenFolder));
            struct stat st {};
            if (fd && ::fstat(fd.Get(), &st) == 0 && SameFile(st, userId) && (st.st_mode & 077) == 0) {
                return fd;
            }
            if (!fd && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
                return Fail(error, userDir, errno);
            }
            userDir.clear();
        }
        return ChooseUserDirLocked(error);
    }

    // "tickwise-<uid>" in the temporary folder, made where it is missing. Where something else has that name
    // (anyone may write the temporary folder), the first folder of this user's beside it, else a fresh one:
    // every run takes the same one, and a start finds the files that ended runs left there.
    UniqueFd ChooseUserDirLocked(std::string* error) {
        const std::string base = BaseFolder(baseOverride);
        const UniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!baseFd) {
            return Fail(error, base, errno);
        }
        std::string name = UsualName();
        Refusal refusal = Refusal::None;
        UniqueFd fd = OpenOwnFolderAt(baseFd.Get(), name, refusal);
        if (refusal == Refusal::Missing) {
            if (::mkdirat(baseFd.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
                return Fail(error, base, errno);
            }
            fd = OpenOwnFolderAt(baseFd.Get(), name, refusal);
        }
        if (refusal == Refusal::Taken) {
            name = FirstFolderBeside(baseFd.Get(), UsualName(), fd, refusal);
            if (refusal == Refusal::Missing) {
                name = MakeUnique(UsualName() + "-", "", [&](const std::string& fresh) {
                    return ::mkdirat(baseFd.Get(), fresh.c_str(), 0700) == 0;
                });
                if (name.empty()) {
                    return Fail(error, base, errno);
                }
                fd = OpenOwnFolderAt(baseFd.Get(), name, refusal);
            }
        }
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0) {
            return Fail(error, base, errno != 0 ? errno : EACCES);
        }
        userDir = base + "/" + name;
        userId = st;
        return fd;
    }

    static UniqueFd Fail(std::string* error, const std::string& where, int why) {
        if (error != nullptr) {
            *error = "Cannot create a private temporary folder in " + where + ": " + std::strerror(why);
        }
        errno = why;
        return {};
    }

    // Whether this run's folder is still there under its name. Only a folder truly gone, or another thing at its
    // name, is a reason to leave it: a failure to look (no memory) is none.
    bool RunDirHeldLocked() const {
        struct stat named {};
        if (::lstat(runDir.c_str(), &named) != 0) {
            return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
        }
        struct stat held {};
        return ::fstat(runLock.Get(), &held) != 0 || SameFile(held, named);
    }

    std::string RunDirLocked(std::string* error) {
        if (ended) {
            errno = ECANCELED;
            if (error != nullptr) {
                *error = "The program's temporary folder is closed: the program is ending";
            }
            return {};
        }
        if (!runDir.empty()) {
            if (RunDirHeldLocked()) {
                return runDir;
            }
            runDir.clear();
            runLock.Reset();
        }
        int why = EEXIST;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const UniqueFd user = OpenUserDirLocked(error);
            if (!user) {
                return {};
            }
            const std::string name = MakeUnique(kRunPrefix, "", [&](const std::string& fresh) {
                return ::mkdirat(user.Get(), fresh.c_str(), 0700) == 0;
            });
            if (name.empty()) {
                why = errno;
                if (why == ENOENT) {
                    userDir.clear();  // a start removed the user's folder as one that runs no longer take
                    continue;
                }
                break;
            }
            UniqueFd fd(::openat(user.Get(), name.c_str(), kOpenFolder));
            if (!fd) {
                // Unlocked, it would be taken for an ended run's by the next start, with the files put in it.
                why = errno;
                ::unlinkat(user.Get(), name.c_str(), AT_REMOVEDIR);
                break;
            }
            // Between its making and its lock a start that cleans up may take the folder for a dead run's: then
            // it is that start's to remove, and another is made. Once it is locked here, no start takes it.
            if (!TakeRunLock(fd.Get()) && errno == EWOULDBLOCK) {
                why = errno;
                continue;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd.Get(), &held) != 0 ||
                ::fstatat(user.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named)) {
                why = ENOENT;
                continue;
            }
            runDir = userDir + "/" + name;
            runLock = std::move(fd);
            return runDir;
        }
        Fail(error, userDir.empty() ? BaseFolder(baseOverride) : userDir, why);
        return {};
    }

    void EndRunLocked() {
        // Emptied before the lock goes, so that no start takes the folder meanwhile.
        if (!runDir.empty()) {
            EmptyFolder(runLock.Get());
            if (RunDirHeldLocked()) {
                ::rmdir(runDir.c_str());
            }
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
    return s.OpenUserDirLocked(error) ? s.userDir : std::string();
}

std::string PrivateTempDir(std::string* error) {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    return s.RunDirLocked(error);
}

std::size_t RemoveTempFilesOfEndedRuns() {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    const std::string base = BaseFolder(s.baseOverride);
    const UniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string usual = UsualName();
    std::vector<std::string> names;
    if (!baseFd || !ListNames(baseFd.Get(), usual, names)) {
        return 0;
    }
    // The folder that runs take now: the usual one (also where it is still to be made), else the first beside it.
    // Where that cannot be told, no folder beside it goes.
    std::string taken = usual;
    Refusal refusal = Refusal::None;
    UniqueFd first = OpenOwnFolderAt(baseFd.Get(), usual, refusal);
    if (refusal == Refusal::Taken) {
        taken = FirstFolderBeside(baseFd.Get(), usual, first, refusal);
    }
    const bool keepBeside = refusal == Refusal::Failed;
    first.Reset();
    const std::string own = s.userDir.empty() ? std::string() : s.userDir.substr(s.userDir.rfind('/') + 1);
    std::size_t removed = 0;
    for (const std::string& name : names) {
        if (name != usual && !name.starts_with(usual + "-")) {
            continue;
        }
        const UniqueFd user = OpenOwnFolderAt(baseFd.Get(), name, refusal);
        if (!user) {
            continue;
        }
        removed += RemoveEndedRunsIn(user.Get());
        // A folder beside the usual one that no run takes any more goes once it is empty; one that still holds
        // something (a live run's folder, a mail's attachment) stays.
        if (!keepBeside && name != taken && name != usual && name != own) {
            ::unlinkat(baseFd.Get(), name.c_str(), AT_REMOVEDIR);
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

void SetRunLockFailureForTesting(int error) { g_runLockFailure = error; }

UniqueFd CreateTempFile(std::string& path) {
    path.clear();
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    const std::string dir = s.RunDirLocked(nullptr);
    if (dir.empty()) {
        return UniqueFd();
    }
    // Made in the folder the run holds, whatever its name stands for by now.
    UniqueFd fd;
    const std::string name = MakeUnique("TKW", ".tmp", [&](const std::string& fresh) {
        fd.Reset(::openat(s.runLock.Get(), fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return fd.Valid();
    });
    if (name.empty()) {
        return UniqueFd();
    }
    // Created as 0600 already; make it so whatever the umask says about group and others.
    ::fchmod(fd.Get(), 0600);
    path = dir + "/" + name;
    return fd;
}

bool RemoveTempFile(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string CreateTempFolder() {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const UniqueFd user = s.OpenUserDirLocked(nullptr);
        if (!user) {
            return {};
        }
        const std::string name = MakeUnique("TKW", "", [&](const std::string& fresh) {
            return ::mkdirat(user.Get(), fresh.c_str(), 0700) == 0;
        });
        if (!name.empty()) {
            return s.userDir + "/" + name;
        }
        if (errno != ENOENT) {
            return {};
        }
        s.userDir.clear();  // removed meanwhile as a folder that runs no longer take
    }
    return {};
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
