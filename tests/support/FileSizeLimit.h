// The file size limit (ulimit -f) of the test process lowered while an object of this class lives, so that a
// download or a save meets a real failed write. SIGXFSZ is ignored meanwhile, as the program catches it: a write
// past the limit then fails with EFBIG instead of ending the test program. The limit holds for every thread of
// the process, so a scope holds only the work that should meet it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace tw::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &m_signalBefore), 0);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_before), 0);
        const rlimit lowered{bytes, m_before.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::sigaction(SIGXFSZ, &m_signalBefore, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    struct sigaction m_signalBefore {};
};

}  // namespace tw::test
