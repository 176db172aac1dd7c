#include "retrieval/MatchProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/Log.h"
#include "platform/Spawn.h"
#include "resources/DownloadTexts.h"
#include "resources/Strings.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/MatchBuild.h"
#include "retrieval/RegExpBudget.h"
#include "retrieval/RegExpRule.h"

namespace {

using namespace match_protocol;
using Clock = std::chrono::steady_clock;
namespace texts = text::extraction;

constexpr const char* kHelperName = "tw-match";
// How often a search that waits for its helper looks at its budget and at whether the helper still runs: Stop
// and the allowance end it this soon.
constexpr std::chrono::milliseconds kLookEvery{20};
// Idle places kept for the next searches: one for each search that may run at the same time, as a rule.
constexpr std::size_t kMostIdle = 8;
// A page is handed over in parts of this size, the budget looked at between them: a page of hundreds of
// megabytes takes a while where memory is new.
constexpr uint64_t kHandOverPart = uint64_t{8} << 20;
constexpr uint64_t kMemoryStep = uint64_t{1} << 20;
// How long a search waits for a busy place before it starts a helper of its own: a little longer than a start
// takes on a busy machine, so that the searches of an update that all come at once share one or two helpers.
constexpr std::chrono::milliseconds kWaitForPlace{30};
// A killed helper is gone within milliseconds, unless something holds it (a debugger, a freezer): a search waits
// this long for it, and leaves one held longer to be collected once it can be.
constexpr std::chrono::milliseconds kCollectWithin{200};
// A helper says its first words as soon as it runs, and writes each reply whole, at once. One that has said nothing
// this long after its start, or has not finished a reply it began this long after the allowance ended, is not
// answering, and no rule keeps it busy.
constexpr std::chrono::milliseconds kFirstWordsDue{500};
constexpr std::chrono::milliseconds kRestOfAnswer{200};

std::string HelperProgramPath() { return tw::HelperProgram(kHelperName).string(); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::atomic<void (*)(MatchProcess::Moment)> g_momentHook{nullptr};

void Reach(MatchProcess::Moment moment) {
    if (const auto hook = g_momentHook.load(std::memory_order_relaxed)) hook(moment);
}

// Why the page could not be handed over: descriptors that ran short are not memory that did.
std::string HandOverFailure(uint64_t bytes, int error) {
    if (error == EMFILE || error == ENFILE) return tw::FormatText(texts::kNoFileForPage, std::strerror(error));
    return tw::FormatText(texts::kPageMemoryShort, static_cast<unsigned long long>(bytes), std::strerror(error));
}

// Collects killed helper `pid` within kCollectWithin: `pid` and its status, 0 while something holds it, or -1
// where it is no child to collect.
pid_t CollectKilled(pid_t pid, int& status) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r != 0) return r;
    // A pidfd is readable once the process has ended, also where a debugger still holds it from its parent.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ended < 0) return 0;
    pollfd wait{ended, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(kCollectWithin.count())) > 0) r = ::waitpid(pid, &status, WNOHANG);
    ::close(ended);
    return r;
}

// A killed helper that something holds is collected by a thread of its own as soon as it can be, so that it stays
// no zombie and no search waits for it.
void CollectLater(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& e) {
        LOG_WRITE(LogLevel::Error, "The ended search helper %d could not be collected: %s", static_cast<int>(pid),
                  e.what());
    }
}

}  // namespace

// The idle places, the one used last at the back, and the thread that ends those idle for longer than kKeepIdle.
class MatchProcess::Pool {
public:
    static Pool& Get() {
        static auto* pool = new Pool();  // helpers end with the program anyway
        return *pool;
    }

    std::unique_ptr<MatchProcess> Take() {
        std::unique_lock lock(m_mutex);
        // With every place busy, one is likely free again before a new helper would have started: the items of
        // an update come to their searches all at once, and most searches take a fraction of a helper's start.
        if (m_idle.empty() && m_out > 0) {
            Reach(Moment::kWaitingForPlace);
            m_given.wait_for(lock, kWaitForPlace, [this] { return !m_idle.empty(); });
        }
        ++m_out;
        if (m_idle.empty()) return nullptr;
        std::unique_ptr<MatchProcess> process = std::move(m_idle.back());
        m_idle.pop_back();
        return process;
    }

    // A place taken that will not come back (an exception took it).
    void Lost() {
        const std::lock_guard lock(m_mutex);
        --m_out;
    }

    void GiveBack(std::unique_ptr<MatchProcess> process) {
        std::unique_ptr<MatchProcess> surplus;
        bool wakeJanitor = false;
        {
            const std::lock_guard lock(m_mutex);
            // The janitor sleeps until the oldest idle place it saw is due, and looks again then; only one that
            // saw none needs to be told.
            wakeJanitor = m_janitorIdle;
            --m_out;
            process->m_taken = false;
            process->m_idleSince = Clock::now();
            m_idle.push_back(std::move(process));
            if (m_idle.size() > kMostIdle) {
                surplus = std::move(m_idle.front());
                m_idle.erase(m_idle.begin());
            }
            if (!m_janitor) StartJanitorLocked();
        }
        if (wakeJanitor) m_wake.notify_one();
        m_given.notify_one();
    }

    std::vector<std::unique_ptr<MatchProcess>> TakeAll() {
        std::vector<std::unique_ptr<MatchProcess>> all;
        const std::lock_guard lock(m_mutex);
        all.swap(m_idle);
        return all;
    }

    std::vector<pid_t> Helpers() {
        const std::lock_guard lock(m_mutex);
        std::vector<pid_t> pids;
        for (const auto& process : m_idle) pids.push_back(process->m_pid);
        return pids;
    }

private:
    void StartJanitorLocked() {
        try {
            std::thread([this] { EndIdleOnes(); }).detach();
            m_janitor = true;
        } catch (const std::system_error& e) {
            // Without it idle places live on until the program ends; the next search tries again.
            LOG_WRITE(LogLevel::Error, "The search helpers' janitor could not start: %s", e.what());
        }
    }

    void EndIdleOnes() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_idle.empty()) {
                // Places out with searches come back soon enough to be looked at in a while; without any, the
                // next one given back says so.
                if (m_out > 0) {
                    m_wake.wait_for(lock, kKeepIdle);
                    continue;
                }
                m_janitorIdle = true;
                m_wake.wait(lock);
                m_janitorIdle = false;
                continue;
            }
            const Clock::time_point due = m_idle.front()->m_idleSince + kKeepIdle;
            if (Clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            std::unique_ptr<MatchProcess> expired = std::move(m_idle.front());
            m_idle.erase(m_idle.begin());
            lock.unlock();
            expired.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;   // the janitor's
    std::condition_variable m_given;  // a search's that waits for a place
    std::size_t m_out = 0;            // places taken and not given back
    bool m_janitorIdle = false;       // it waits for a place to be given back
    std::vector<std::unique_ptr<MatchProcess>> m_idle;
    bool m_janitor = false;
};

std::unique_ptr<MatchProcess> MatchProcess::Take() {
    std::unique_ptr<MatchProcess> process = Pool::Get().Take();
    try {
        if (!process) process.reset(new MatchProcess());
    } catch (...) {
        Pool::Get().Lost();
        throw;
    }
    process->m_taken = true;
    return process;
}

void MatchProcess::GiveBack(std::unique_ptr<MatchProcess> process) {
    if (process->m_pending) process->EndHelper();
    process->m_in.clear();
    process->m_read = 0;
    Pool::Get().GiveBack(std::move(process));
}

std::vector<pid_t> MatchProcess::IdleHelpersForTesting() { return Pool::Get().Helpers(); }

void MatchProcess::EndIdleForTesting() { Pool::Get().TakeAll(); }

void MatchProcess::SetMomentHookForTesting(void (*hook)(Moment)) { g_momentHook = hook; }

MatchProcess::~MatchProcess() {
    if (m_taken) Pool::Get().Lost();
    EndHelper();
    if (m_map != nullptr) ::munmap(m_map, m_capacity);
    if (m_page >= 0) ::close(m_page);
}

int MatchProcess::Fail(std::string why) {
    LOG_WRITE(LogLevel::Error, "%s", why.c_str());
    m_failure = std::move(why);
    EndHelper();
    return kFailed;
}

bool MatchProcess::StartHelper() {
    m_program = HelperProgramPath();
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets) != 0) {
        Fail(Says(texts::kHelperNotStarted, std::strerror(errno)));
        return false;
    }
    // The helper's end blocks; the program's end never does, so that a helper that reads nothing cannot hold it.
    const int flags = ::fcntl(sockets[1], F_GETFL);
    ::fcntl(sockets[1], F_SETFL, flags & ~O_NONBLOCK);
    const std::optional<pid_t> pid = tw::SpawnProcess({m_program}, {{sockets[1], kSocketFd}, {m_page, kPageFd}});
    const int spawnError = m_program.empty() ? ENOENT : errno;
    ::close(sockets[1]);
    if (!pid) {
        ::close(sockets[0]);
        tw::LookForHelperProgramAgain(kHelperName);
        // Found nowhere, it is named at every place it was looked for: the last one alone, where only an installed
        // program has it, would send the user of a build of their own to the wrong folder.
        std::vector<std::string> places;
        for (const auto& place : tw::HelperProgramPlaces(kHelperName)) places.push_back(place.string());
        if (spawnError == ENOENT && places.size() > 1 && places.back() == m_program) {
            Fail(ErrorTextNaming({places.front(), places.back()}, [](const std::vector<std::string>& at) {
                return tw::FormatText(texts::kHelperNotFound, Quoted(at[0]).c_str(), Quoted(at[1]).c_str(),
                                      std::strerror(ENOENT));
            }));
        } else {
            Fail(Says(texts::kHelperNotStarted, std::strerror(spawnError)));
        }
        return false;
    }
    m_pid = *pid;
    m_started = Clock::now();
    m_socket = sockets[0];
    m_introduced = false;
    m_reused = false;
    return true;
}

std::optional<int> MatchProcess::EndHelper() {
    std::optional<int> ended;
    if (m_pid > 0) {
        // Never a wait for a helper that still runs: it might never end by itself.
        ::kill(m_pid, SIGKILL);
        int status = 0;
        const pid_t r = CollectKilled(m_pid, status);
        if (r == m_pid) ended = status;
        if (r == 0) CollectLater(m_pid);
        m_pid = -1;
    }
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_pending = false;
    m_introduced = false;
    m_in.clear();
    m_read = 0;
    return ended;
}

std::string MatchProcess::EndBrokenHelper() {
    // Looked at before the kill, which would make every helper one that a signal 9 ended.
    siginfo_t info{};
    const bool seen = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0;
    const bool stopped = seen && info.si_pid != 0 && info.si_code == CLD_STOPPED;
    const bool ranOn = seen && info.si_pid == 0;
    const std::optional<int> status = EndHelper();
    if (stopped) return Says(texts::kHelperSilent);
    // One that ran on when its end of the socket closed ended by the kill, unless it was ending by itself then.
    const bool killed = !status || (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    if (ranOn && killed) return Says(texts::kHelperHungUp);
    std::string how;
    if (status && WIFEXITED(*status)) how = tw::FormatText(texts::kHelperExitCode, WEXITSTATUS(*status));
    if (status && WIFSIGNALED(*status)) how = tw::FormatText(texts::kHelperSignal, WTERMSIG(*status));
    return Says(texts::kHelperEnded, how.c_str());
}

std::string MatchProcess::Says(const char* format, const char* detail) const {
    return ErrorTextNaming({m_program}, [&](const std::vector<std::string>& program) {
        const std::string helper = Quoted(program[0]);
        if (detail == nullptr) return tw::FormatText(format, helper.c_str());
        return tw::FormatText(format, helper.c_str(), detail);
    });
}

bool MatchProcess::HelperGone() const {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid != 0;
}

int MatchProcess::HandOver(std::string_view page, const RegExpBudget& budget) {
    const uint64_t bytes = page.size();
    if (m_page < 0) {
        m_page = ::memfd_create("tickwise-page", MFD_CLOEXEC);
        if (m_page < 0) return Fail(HandOverFailure(bytes, errno));
    }
    if (bytes > m_capacity) {
        uint64_t capacity = (bytes + kMemoryStep - 1) / kMemoryStep * kMemoryStep;
        // Shared memory counts as a file: beyond the limit the system would end the program instead of failing.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && capacity > limit.rlim_cur) {
            capacity = bytes;
            if (capacity > limit.rlim_cur) {
                return Fail(tw::FormatText(texts::kPageOverFileSizeLimit, static_cast<unsigned long long>(bytes),
                                           static_cast<unsigned long long>(limit.rlim_cur)));
            }
        }
        // The memory is taken before it is written, part by part: memory that runs short fails here, where a
        // write into a mapping without it would end the program.
        for (uint64_t at = m_capacity; at < capacity; at += kHandOverPart) {
            if (const int stop = budget.StopCode()) return stop;
            const uint64_t part = std::min(kHandOverPart, capacity - at);
            if (const int rc = ::posix_fallocate(m_page, static_cast<off_t>(at), static_cast<off_t>(part))) {
                return Fail(HandOverFailure(bytes, rc));
            }
        }
        void* map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, m_page, 0);
        if (map == MAP_FAILED) return Fail(HandOverFailure(bytes, errno));
        if (m_map != nullptr) ::munmap(m_map, m_capacity);
        m_map = static_cast<char*>(map);
        m_capacity = capacity;
        m_populated = 0;
    }
    for (uint64_t at = 0; at < bytes; at += kHandOverPart) {
        if (const int stop = budget.StopCode()) return stop;
        const uint64_t part = std::min(kHandOverPart, bytes - at);
        // Filled in one call rather than fault by fault, which costs many times as long where faults are dear.
        if (at + part > m_populated) {
            ::madvise(m_map + at, part, MADV_POPULATE_WRITE);
            m_populated = at + part;
        }
        std::memcpy(m_map + at, page.data() + at, part);
    }
    return 0;
}

int MatchProcess::Send(const RegExpBudget& budget) {
    // From its first byte on the helper is in the midst of the request: one that has a part of it would read the
    // next search's request as the rest, so it serves no other search.
    m_pending = true;
    for (std::size_t done = 0; done < m_request.size();) {
        const ssize_t n = ::send(m_socket, m_request.data() + done, m_request.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return kBroken;
        if (const int stop = budget.StopCode()) return stop;
        pollfd wait{m_socket, POLLOUT, 0};
        if (::poll(&wait, 1, static_cast<int>(kLookEvery.count())) == 0 && HelperGone()) return kBroken;
    }
    return 0;
}

int MatchProcess::Ask(Kind kind, uint32_t options, std::string_view pattern, std::string_view page,
                      std::size_t startOffset, const RegExpBudget& budget) {
    m_failure.clear();
    if (pattern.size() > kMostPatternBytes) {
        return Fail(tw::FormatText(texts::kRuleTooLong, static_cast<unsigned long long>(pattern.size()),
                                   static_cast<unsigned long long>(kMostPatternBytes)));
    }
    if (const int rc = HandOver(page, budget)) return rc;
    // A helper kept from another folder of helpers (tests set one) is not asked. One that has died or been
    // stopped while idle breaks off at the request, and is replaced then.
    if (m_pid > 0 && m_program != HelperProgramPath()) EndHelper();
    if (m_pid <= 0 && !StartHelper()) return kFailed;
    Request request;
    request.kind = kind;
    request.options = options;
    request.patternBytes = pattern.size();
    request.pageBytes = page.size();
    request.startOffset = startOffset;
    m_request.assign(reinterpret_cast<const char*>(&request), sizeof request);
    m_request += pattern;
    m_kind = kind;
    m_pageBytes = page.size();
    m_nextBase = kind == Kind::kEachLine ? startOffset : 0;
    m_answered = false;
    m_reused = m_introduced;
    const int rc = Send(budget);
    return rc == kBroken ? Recover(budget) : rc;
}

int MatchProcess::Recover(const RegExpBudget& budget) {
    // A helper that cannot serve says why in its first words and goes, maybe before its request was sent whole.
    if (!m_introduced) {
        if (m_in.size() - m_read < sizeof(Hello)) ReadSome();
        if (m_in.size() - m_read >= sizeof(Hello)) {
            if (const int rc = Introduce()) return rc;
        }
    }
    std::string why = EndBrokenHelper();
    // A new helper is asked once: it has served nothing before.
    if (m_answered || !m_reused) return Fail(std::move(why));
    LOG_WRITE(LogLevel::Warning, "The search helper kept idle is replaced: %s", why.c_str());
    if (!StartHelper()) return kFailed;
    const int rc = Send(budget);
    return rc == kBroken ? Recover(budget) : rc;
}

int MatchProcess::Await(std::size_t bytes, const RegExpBudget& budget) {
    int stop = 0;
    Clock::time_point finishBy;
    while (m_in.size() - m_read < bytes) {
        if (stop == 0 && (stop = budget.StopCode()) != 0) {
            // The allowance is the rule's: it ends a helper that matches. One that is silent or has stopped in
            // the midst of a message is not matching, and the search says so rather than blame the rule.
            if (stop != RegExpRule::kTimedOut) return stop;
            if (m_in.size() == m_read) {
                if (m_introduced || Clock::now() - m_started < kFirstWordsDue) return stop;
                return Fail(Says(texts::kHelperSilent));
            }
            finishBy = Clock::now() + kRestOfAnswer;
        }
        auto wait = kLookEvery;
        if (stop != 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(finishBy - Clock::now());
            if (left.count() <= 0) return Fail(Says(texts::kHelperSilent));
            wait = std::min(wait, left);
        }
        pollfd watch{m_socket, POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return kBroken;
        if (ready == 0) Reach(Moment::kHelperQuiet);
        // What a helper said before it went is read first: a reply it finished must not be taken for none.
        if (ready == 0 && HelperGone() && (ready = ::poll(&watch, 1, 0)) == 0) return kBroken;
        if (ready <= 0) continue;
        const ssize_t n = ReadSome();
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return kBroken;
    }
    // A message finished after the allowance ended: the search ends with the allowance all the same.
    return stop;
}

ssize_t MatchProcess::ReadSome() {
    if (m_read > 0) {
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    constexpr std::size_t kChunk = 64 << 10;
    const std::size_t had = m_in.size();
    m_in.resize(had + kChunk);
    const ssize_t n = ::read(m_socket, m_in.data() + had, kChunk);
    m_in.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n;
}

int MatchProcess::Introduce() {
    Hello hello;
    std::memcpy(&hello, m_in.data() + m_read, sizeof hello);
    m_read += sizeof hello;
    if (hello.build != kBuildIdentity) {
        LOG_WRITE(LogLevel::Error, "The search helper %s is of build %016llx, the program of %016llx",
                  m_program.c_str(), static_cast<unsigned long long>(hello.build),
                  static_cast<unsigned long long>(kBuildIdentity));
        return Fail(Says(texts::kHelperOfAnotherBuild));
    }
    if (hello.error != 0) {
        return Fail(Says(texts::kHelperCannotServe, std::strerror(hello.error)));
    }
    m_introduced = true;
    return 0;
}

bool MatchProcess::Fits(const Reply& reply) const {
    // A list's lines follow one another where the helper's rule of going on puts them; a single match has its
    // subject at the page's start.
    const uint64_t base = m_kind == Kind::kEachLine ? m_nextBase : 0;
    if (reply.rc == kEndOfPage) return m_kind == Kind::kEachLine && reply.pairs == 0 && base == m_pageBytes;
    const bool code = (reply.rc > 0 && reply.rc <= kMaxGroups + 1 && reply.pairs == static_cast<uint32_t>(reply.rc)) ||
                      (reply.rc <= 0 && reply.rc >= kLowestLibraryCode && reply.pairs == 0);
    return code && reply.base == base && (m_kind == Kind::kOnce || base < m_pageBytes);
}

int MatchProcess::NextReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets) {
    for (;;) {
        const int rc = ReadReply(budget, base, offsets);
        if (rc != kBroken) return rc;
        if (const int recovered = Recover(budget)) return recovered;
    }
}

int MatchProcess::ReadReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets) {
    if (!m_introduced) {
        if (const int rc = Await(sizeof(Hello), budget)) return rc;
        if (const int rc = Introduce()) return rc;
    }
    if (const int rc = Await(sizeof(Reply), budget)) return rc;
    Reply reply;
    std::memcpy(&reply, m_in.data() + m_read, sizeof reply);
    if (!Fits(reply)) return Fail(Says(texts::kHelperReplyUnfit));
    const std::size_t offsetBytes = 2 * sizeof(uint64_t) * reply.pairs;
    if (const int rc = Await(sizeof reply + offsetBytes, budget)) return rc;
    m_read += sizeof reply;
    offsets.resize(2 * reply.pairs);
    if (offsetBytes > 0) std::memcpy(offsets.data(), m_in.data() + m_read, offsetBytes);
    m_read += offsetBytes;
    // Every group lies inside the subject, its start not behind its end, or took no part at all; but the whole
    // match's start lies behind its end where a \K reached inside a lookahead set it there, as the library gives it.
    // A match always sets the whole match, and its code counts the groups up to the highest one it set.
    const uint64_t subject = reply.rc == kEndOfPage ? 0 : m_pageBytes - reply.base;
    for (std::size_t i = 0; i < offsets.size(); i += 2) {
        const bool unset = offsets[i] == kUnsetOffset && offsets[i + 1] == kUnsetOffset;
        const bool mustBeSet = i == 0 || i + 2 == offsets.size();
        const bool backwards = i > 0 && offsets[i] > offsets[i + 1];
        if (unset ? mustBeSet : (backwards || offsets[i] > subject || offsets[i + 1] > subject)) {
            return Fail(Says(texts::kHelperReplyUnfit));
        }
    }
    m_answered = true;
    if (reply.rc <= 0 || m_kind == Kind::kOnce) {
        m_pending = false;
    } else {
        // Behind the highest group set, at least one byte on.
        m_nextBase = reply.base + std::max<uint64_t>(offsets.back(), 1);
    }
    base = reply.base;
    return reply.rc;
}
