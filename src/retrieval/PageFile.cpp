/*
 * Reads a page file whole under a size limit, and replaces a file by writing a temporary file
 * beside it and renaming that file over it. Fd owns one descriptor and closes it when it leaves
 * scope, unless release has handed it on. Both functions report system errors as text through
 * SystemErrorText.
 */
#include "retrieval/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::string SystemErrorText(int err) {
    char buffer[256];
    const char* text = strerror_r(err, buffer, sizeof buffer);
    // The returned pointer is used rather than `buffer`, as this form of strerror_r may return a
    // static text; the copy is cut to 255 characters.
    return std::string(text).substr(0, 255);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

}  // namespace

PageReadResult ReadPageFile(const std::filesystem::path& path, std::string& page, bool blankNuls,
                            std::string& systemError, std::uintmax_t& fileSize) {
    page.clear();
    fileSize = 0;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        systemError = SystemErrorText(errno);
        return PageReadResult::fileError;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        systemError = SystemErrorText(errno);
        return PageReadResult::fileError;
    }
    // Opening a directory read-only succeeds, so a directory is refused here with the text of
    // EISDIR.
    if (S_ISDIR(st.st_mode)) {
        systemError = SystemErrorText(EISDIR);
        return PageReadResult::fileError;
    }
    // A zero or negative size leaves fileSize at 0, and the read loop then decides by what
    // actually arrives.
    if (st.st_size > 0) fileSize = static_cast<std::uintmax_t>(st.st_size);
    if (fileSize > kMaxPageFileBytes) return PageReadResult::tooLarge;
    try {
        page.reserve(static_cast<std::size_t>(fileSize));
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                systemError = SystemErrorText(errno);
                page.clear();
                return PageReadResult::fileError;
            }
            if (n == 0) break;
            // The file may grow while it is read: the limit holds for what is read, not for its size.
            if (page.size() + static_cast<std::size_t>(n) > kMaxPageFileBytes) {
                fileSize = page.size() + static_cast<std::size_t>(n);
                page.clear();
                return PageReadResult::tooLarge;
            }
            page.append(chunk, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        page.clear();
        page.shrink_to_fit();
        return PageReadResult::tooLarge;
    }
    if (blankNuls) std::replace(page.begin(), page.end(), '\0', ' ');
    return PageReadResult::ok;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string& systemError) {
    std::string temp = path.string() + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // mkstemp needs a writable, NUL-terminated name ending in XXXXXX; the temporary lies beside
    // `path` so that rename stays within one file system.
    Fd fd(::mkstemp(name.data()));
    if (fd.get() < 0) {
        systemError = SystemErrorText(errno);
        return false;
    }
    const std::string tempPath(name.data());
    const auto fail = [&](int err) {
        systemError = SystemErrorText(err);
        ::unlink(tempPath.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Released before closing, so a failed close is reported and the descriptor is not closed a
    // second time; errors of delayed writes can surface only here.
    if (::close(fd.release()) != 0) return fail(errno);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return fail(errno);
    return true;
}
