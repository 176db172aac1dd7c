// Private temporary files: downloaded pages and their converted forms live in a folder that only this
// user can enter, under names "TKWxxxxxx.tmp" that nobody else can predict or occupy first.
//
// Every running program keeps its files in a folder of its own there, which it holds under a lock for as long as
// its process lives: the system lets the lock go when the process ends, however it ends (a pid could be taken by
// another process meanwhile; a lock cannot outlive its process). So a start can tell the folders of runs that were
// killed or ended before they cleaned up from those of programs still running, and remove only the former.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace tw {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    explicit operator bool() const { return Valid(); }
    // Closes the descriptor; returns false when close reports an error (a late write failure).
    bool Close();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// The per-user private folder (mode 0700, owned by this user, no symbolic link), made on first use:
// "<$TMPDIR or /tmp>/tickwise-<uid>". A folder of this user's at that name that others may enter is made private.
// Where something else has the name (anyone may write the temporary folder: a link, a file, another user's
// folder), the first folder of this user's beside it, "tickwise-<uid>-XXXXXX", serves instead, made where there is
// none: every run takes the same one. Returns "" and sets `error` (when given) when no such folder can be had. It
// holds the runs' folders, and what is handed to another program that may read it after this run has ended (a mail
// attachment, an unpacked installer): no start removes that.
std::string UserTempDir(std::string* error = nullptr);

// This run's private folder, where its temporary files lie: "run-XXXXXX" (mode 0700) in the user's folder,
// made on first use and held under the run's lock. The run keeps it as long as the name is that folder: only a
// folder removed, or something else at its name, makes it take another (a failure to look, with no descriptor
// left, does not). Returns "" and sets `error` (when given) when no such folder can be made, and once the run's
// folder has been ended.
std::string PrivateTempDir(std::string* error = nullptr);

// Removes the folders of runs that no longer live, with everything in them, in every folder of this user's in the
// temporary folder (the usual one and those beside it); a folder whose run still holds its lock stays, as does
// everything else in those folders. A folder beside the usual one that runs no longer take goes once it is empty.
// Returns how many runs' folders went.
std::size_t RemoveTempFilesOfEndedRuns();

// Removes this run's folder with everything in it, also the files that threads still working hold (a download
// let go at the program's end); no temporary file is made after it. For the program's end, also where it does not
// wait for its threads.
void EndRunTempFolder();

// Tests put the private folders under `base` instead of $TMPDIR, as a run of their own (the run's folder
// under the base before goes); "" goes back to the default.
void SetTempBaseForTesting(const std::string& base);
// Tests make every attempt to lock a run's folder fail with `error` (0: no longer), as on a file system that
// keeps no locks (ENOLCK) or where another process holds every lock (EWOULDBLOCK).
void SetRunLockFailureForTesting(int error);

// Creates a new file "TKWxxxxxx.tmp" (mode 0600, close-on-exec) in this run's folder and opens it for
// reading and writing. On success `path` holds its full name; on failure the result is not valid, `path`
// is empty and errno tells why.
UniqueFd CreateTempFile(std::string& path);

// Removes a temporary file; true when it is gone (also when it was already missing). "" is a no-op.
bool RemoveTempFile(const std::string& path);

// Creates a new folder "TKWxxxxxx" (mode 0700) in the user's folder, for what another program runs after this
// run may have ended (an unpacked installer); its full name, or "" with errno set.
std::string CreateTempFolder();

// Removes a folder made by CreateTempFolder with everything in it (links are removed, never followed);
// true when it is gone. "" is a no-op.
bool RemoveTempFolder(const std::string& path);

// Removes its file when it goes out of scope, unless the file was released to a new owner.
class ScopedTempFile {
public:
    ScopedTempFile() = default;
    explicit ScopedTempFile(std::string path) : m_path(std::move(path)) {}
    ScopedTempFile(ScopedTempFile&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    ScopedTempFile& operator=(ScopedTempFile&& other) noexcept {
        if (this != &other) {
            RemoveTempFile(m_path);
            m_path = std::exchange(other.m_path, {});
        }
        return *this;
    }
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;
    ~ScopedTempFile() { RemoveTempFile(m_path); }

    const std::string& Path() const { return m_path; }
    // Hands the file over: it is no longer removed here.
    std::string Release() { return std::exchange(m_path, {}); }

private:
    std::string m_path;
};

}  // namespace tw
