#include "platform/TempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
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

std::mutex g_dirMutex;
std::string g_baseOverride;  // guarded by g_dirMutex
std::string g_dir;           // the folder in use; "" until made, guarded by g_dirMutex

std::string BaseFolder() {
    if (!g_baseOverride.empty()) {
        return g_baseOverride;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/') {
        return tmp;
    }
    return "/tmp";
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

std::string MakeFolderLocked(std::string* error) {
    const std::string base = BaseFolder();
    const std::string name = base + "/tickwise-" + std::to_string(::geteuid());
    if (::mkdir(name.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateFolder(name)) {
            return name;
        }
    }
    // The usual name is taken by someone else's folder, a link or a file: make a fresh one instead.
    std::string templ = name + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) != nullptr && IsPrivateFolder(buf.data())) {
        return std::string(buf.data());
    }
    if (error != nullptr) {
        *error = "Cannot create a private temporary folder in " + base + ": " + std::strerror(errno);
    }
    return {};
}

}  // namespace

std::string PrivateTempDir(std::string* error) {
    std::lock_guard lock(g_dirMutex);
    // The folder may have been cleared away by a cleaner since it was made; check it on every use.
    if (g_dir.empty() || !IsPrivateFolder(g_dir)) {
        g_dir = MakeFolderLocked(error);
    }
    return g_dir;
}

void SetTempBaseForTesting(const std::string& base) {
    std::lock_guard lock(g_dirMutex);
    g_baseOverride = base;
    g_dir.clear();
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
    const std::string dir = PrivateTempDir();
    if (dir.empty()) {
        if (errno == 0) {
            errno = EACCES;
        }
        return {};
    }
    std::string templ = dir + "/TKWXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        return {};
    }
    return std::string(buf.data());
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
