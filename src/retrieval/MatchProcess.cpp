#include "retrieval/MatchProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/Log.h"
#include "platform/Spawn.h"
#include "retrieval/RegExpBudget.h"

namespace {

using namespace match_protocol;

constexpr const char* kHelperName = "tw-match";
// How often a search that waits for its helper looks at its budget: Stop and the allowance end it this soon.
constexpr std::chrono::milliseconds kLookEvery{20};
// Idle helpers kept for the next searches: one for each search that may run at the same time, as a rule.
constexpr std::size_t kMostIdle = 8;
// The shared memory shrinks again after a page much larger than the one that follows.
constexpr uint64_t kLargePage = uint64_t{16} << 20;

std::string HelperProgramPath() { return tw::HelperProgram(kHelperName).string(); }

std::mutex g_idleMutex;
std::vector<std::unique_ptr<MatchProcess>>& Idle() {
    static auto* idle = new std::vector<std::unique_ptr<MatchProcess>>();  // helpers end with the program anyway
    return *idle;
}

}  // namespace

std::unique_ptr<MatchProcess> MatchProcess::Take() {
    const std::string program = HelperProgramPath();
    {
        const std::lock_guard lock(g_idleMutex);
        auto& idle = Idle();
        for (auto it = idle.begin(); it != idle.end();) {
            std::unique_ptr<MatchProcess>& process = *it;
            if (process->m_program != program) {
                ++it;
                continue;
            }
            std::unique_ptr<MatchProcess> taken = std::move(process);
            it = idle.erase(it);
            if (::waitpid(taken->m_pid, nullptr, WNOHANG) == 0) return taken;
            taken->m_pid = -1;  // ended while idle: collected
        }
    }
    std::unique_ptr<MatchProcess> process(new MatchProcess());
    process->m_program = program;
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        LOG_WRITE(LogLevel::Error, "The search helper gets no socket: %s", std::strerror(errno));
        return nullptr;
    }
    process->m_socket = sockets[0];
    process->m_page = ::memfd_create("tickwise-page", MFD_CLOEXEC);
    if (process->m_page < 0) {
        LOG_WRITE(LogLevel::Error, "The search helper gets no shared memory: %s", std::strerror(errno));
        ::close(sockets[1]);
        return nullptr;
    }
    const std::optional<pid_t> pid =
        tw::SpawnProcess({program}, {{sockets[1], kSocketFd}, {process->m_page, kPageFd}});
    ::close(sockets[1]);
    if (!pid) {
        LOG_WRITE(LogLevel::Error, "The search helper '%s' could not be started", program.c_str());
        return nullptr;
    }
    process->m_pid = *pid;
    return process;
}

void MatchProcess::GiveBack(std::unique_ptr<MatchProcess> process) {
    const std::lock_guard lock(g_idleMutex);
    auto& idle = Idle();
    if (idle.size() < kMostIdle) idle.push_back(std::move(process));
}

bool MatchProcess::HoldPage(uint64_t bytes) {
    const bool shrink = m_capacity > kLargePage && bytes < m_capacity / 4;
    if (bytes <= m_capacity && !shrink) return true;
    if (m_map != nullptr) ::munmap(m_map, m_capacity);
    m_map = nullptr;
    m_capacity = 0;
    constexpr uint64_t kStep = uint64_t{1} << 20;
    const uint64_t capacity = std::max<uint64_t>((bytes + kStep - 1) / kStep * kStep, kStep);
    // The memory is taken before it is written: memory that runs short fails here, where a write into a mapping
    // without it would end the program.
    int rc = 0;
    if (shrink && ::ftruncate(m_page, 0) != 0) rc = errno;
    if (rc == 0) rc = ::posix_fallocate(m_page, 0, static_cast<off_t>(capacity));
    if (rc != 0) {
        LOG_WRITE(LogLevel::Error, "A page of %llu bytes does not fit into the search helper's memory: %s",
                  static_cast<unsigned long long>(bytes), std::strerror(rc));
        return false;
    }
    void* map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, m_page, 0);
    if (map == MAP_FAILED) return false;
    m_map = static_cast<char*>(map);
    m_capacity = capacity;
    return true;
}

MatchProcess::~MatchProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_map != nullptr) ::munmap(m_map, m_capacity);
    if (m_socket >= 0) ::close(m_socket);
    if (m_page >= 0) ::close(m_page);
}

bool MatchProcess::Ask(Kind kind, uint32_t options, std::string_view pattern, std::string_view page,
                       std::size_t startOffset) {
    if (!HoldPage(page.size())) return false;
    if (!page.empty()) std::memcpy(m_map, page.data(), page.size());
    Request request;
    request.kind = kind;
    request.options = options;
    request.patternBytes = pattern.size();
    request.pageBytes = page.size();
    request.startOffset = startOffset;
    std::string message(reinterpret_cast<const char*>(&request), sizeof request);
    message += pattern;
    for (std::size_t done = 0; done < message.size();) {
        const ssize_t n = ::send(m_socket, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int MatchProcess::Await(std::size_t bytes, const RegExpBudget& budget) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point looked = Clock::now();
    while (m_in.size() - m_read < bytes) {
        if (Clock::now() - looked >= kLookEvery) {
            if (const int stop = budget.StopCode()) return stop;
            looked = Clock::now();
        }
        pollfd wait{m_socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(kLookEvery.count()));
        if (ready < 0 && errno != EINTR) return kFailed;
        if (ready <= 0) continue;
        if (m_read > 0) {
            m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(m_read));
            m_read = 0;
        }
        constexpr std::size_t kChunk = 64 << 10;
        const std::size_t had = m_in.size();
        m_in.resize(had + kChunk);
        const ssize_t n = ::read(m_socket, m_in.data() + had, kChunk);
        m_in.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            int status = 0;
            if (::waitpid(m_pid, &status, 0) == m_pid) {
                m_pid = -1;
                if (WIFSIGNALED(status)) {
                    LOG_WRITE(LogLevel::Error, "The search helper ended by signal %d", WTERMSIG(status));
                } else {
                    LOG_WRITE(LogLevel::Error, "The search helper ended with code %d", WEXITSTATUS(status));
                }
            }
            return kFailed;
        }
    }
    return 0;
}

int MatchProcess::NextReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets) {
    if (const int stop = Await(sizeof(Reply), budget)) return stop;
    Reply reply;
    std::memcpy(&reply, m_in.data() + m_read, sizeof reply);
    if (reply.pairs > kMaxGroups + 1) return kFailed;
    const std::size_t offsetBytes = 2 * sizeof(uint64_t) * reply.pairs;
    if (const int stop = Await(sizeof reply + offsetBytes, budget)) return stop;
    m_read += sizeof reply;
    offsets.resize(2 * reply.pairs);
    if (offsetBytes > 0) std::memcpy(offsets.data(), m_in.data() + m_read, offsetBytes);
    m_read += offsetBytes;
    base = reply.base;
    return reply.rc;
}
