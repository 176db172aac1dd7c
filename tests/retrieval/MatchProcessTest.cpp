// The search helper as a process of its own: it answers what one plain match of the library finds, and it never
// outlives the program that started it, not even in the midst of a match that would run for hours.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Spawn.h"
#include "retrieval/MatchBuild.h"
#include "retrieval/MatchProtocol.h"

namespace {

using namespace match_protocol;

// A helper started by hand, as the program starts one, with the page in its shared memory.
class Helper {
public:
    explicit Helper(const std::string& page) {
        int sockets[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        m_socket = sockets[0];
        m_page = ::memfd_create("page", MFD_CLOEXEC);
        EXPECT_EQ(::pwrite(m_page, page.data(), page.size(), 0), static_cast<ssize_t>(page.size()));
        m_pageBytes = page.size();
        const std::optional<pid_t> pid =
            tw::SpawnProcess({tw::HelperProgram("tw-match").string()}, {{sockets[1], kSocketFd}, {m_page, kPageFd}});
        ::close(sockets[1]);
        EXPECT_TRUE(pid.has_value());
        m_pid = pid.value_or(-1);
        // Its first words name its build.
        Hello hello;
        EXPECT_EQ(::read(m_socket, &hello, sizeof hello), static_cast<ssize_t>(sizeof hello));
        EXPECT_EQ(hello.build, kBuildIdentity);
        EXPECT_EQ(hello.error, 0);
    }
    ~Helper() {
        if (m_socket >= 0) ::close(m_socket);
        ::close(m_page);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    void Ask(const std::string& pattern) {
        Request request;
        request.options = PCRE2_MULTILINE | PCRE2_DOTALL;
        request.patternBytes = pattern.size();
        request.pageBytes = m_pageBytes;
        const std::string message = std::string(reinterpret_cast<const char*>(&request), sizeof request) + pattern;
        ASSERT_EQ(::send(m_socket, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    }
    // Whether a reply comes within `bound`.
    bool Answers(std::chrono::milliseconds bound) {
        pollfd wait{m_socket, POLLIN, 0};
        return ::poll(&wait, 1, static_cast<int>(bound.count())) == 1;
    }
    Reply Read(uint64_t offsets[2]) {
        Reply reply;
        EXPECT_EQ(::read(m_socket, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
        if (reply.pairs > 0) {
            EXPECT_EQ(::read(m_socket, offsets, 2 * sizeof(uint64_t)), 2 * 8);
        }
        return reply;
    }
    // The descriptors the helper holds.
    std::vector<int> Descriptors() const {
        std::vector<int> held;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd")) {
            held.push_back(std::stoi(entry.path().filename().string()));
        }
        std::sort(held.begin(), held.end());
        return held;
    }
    // The program goes: its end of the socket closes.
    void Leave() {
        ::close(m_socket);
        m_socket = -1;
    }
    // Whether the helper ends within `bound`, and how.
    bool Ends(std::chrono::milliseconds bound, int& status) {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0) return false;
        pollfd wait{pidfd, POLLIN, 0};
        const bool ended = ::poll(&wait, 1, static_cast<int>(bound.count())) == 1;
        ::close(pidfd);
        if (ended && ::waitpid(m_pid, &status, 0) == m_pid) m_pid = -1;
        return ended;
    }

private:
    int m_socket = -1;
    int m_page = -1;
    uint64_t m_pageBytes = 0;
    pid_t m_pid = -1;
};

TEST(MatchProcess, TheHelperAnswersWithWhatOnePlainMatchFinds) {
    Helper helper("<td>Kurs: 12,50</td>");
    helper.Ask("Kurs: ([0-9,]+)");
    uint64_t offsets[2] = {0, 0};
    const Reply reply = helper.Read(offsets);
    EXPECT_EQ(reply.rc, 2);
    EXPECT_EQ(reply.pairs, 2u);
    EXPECT_EQ(offsets[0], 4u);
    EXPECT_EQ(offsets[1], 15u);
}

// A helper lives as long as the program: it holds its socket, its shared memory and its standard output and error,
// and no descriptor that the program opened without closing it on exec, such as a download's connection.
TEST(MatchProcess, TheHelperHoldsNoDescriptorOfTheProgramButItsOwn) {
    const int left = ::open("/dev/null", O_RDONLY);  // not closed on exec
    ASSERT_GE(left, 0);
    Helper helper("Kurs: 1");
    helper.Ask("Kurs: (\\d)");
    uint64_t offsets[2] = {0, 0};
    EXPECT_EQ(helper.Read(offsets).rc, 2) << "the helper is up";
    ::close(left);
    EXPECT_EQ(helper.Descriptors(), (std::vector<int>{0, 1, 2, 3}));
}

// Without the program a helper has no use: it ends when the program's end of the socket closes, also while a
// match runs that would take hours (every start position runs to the end of the page, no start-up optimisation
// spares any), and also when it has not been asked anything.
TEST(MatchProcess, TheHelperEndsWithTheProgramThatStartedItEvenInTheMidstOfAMatch) {
    constexpr std::chrono::seconds kBound{5};  // it ends at once; the bound leaves room for a loaded machine
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching ? "in the midst of a match" : "idle");
        Helper helper(std::string(1u << 20, 'x') + "z");
        if (matching) {
            helper.Ask("(*NO_START_OPT)[^<]*[<]z");
            ASSERT_FALSE(helper.Answers(std::chrono::milliseconds(200))) << "the match is under way";
        }
        helper.Leave();
        int status = -1;
        ASSERT_TRUE(helper.Ends(kBound, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
