// A process that has used up its open files (ulimit -n): while a DescriptorLimit lives, only `spare` more
// descriptors can be opened in this process, by any of its threads; the limit before comes back when it goes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tw::test {

class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare) {
        m_lowered = ::getrlimit(RLIMIT_NOFILE, &m_before) == 0;
        // The limit bounds the numbers a new descriptor may have; the lowest free one is where new ones begin.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_lowered = m_lowered && lowest >= 0;
        if (lowest >= 0) ::close(lowest);
        rlimit lowered = m_before;
        lowered.rlim_cur = static_cast<rlim_t>(lowest + spare);
        m_lowered = m_lowered && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (m_lowered) ::setrlimit(RLIMIT_NOFILE, &m_before);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool Lowered() const { return m_lowered; }

private:
    rlimit m_before{};
    bool m_lowered = false;
};

}  // namespace tw::test
