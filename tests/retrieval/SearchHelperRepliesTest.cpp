// How the search helper answers: the lines of a list as it finds them, and every reply whole, also where a signal
// cut its writing short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "retrieval/RegExpRule.h"
#include "retrieval/tools/WholeMessages.h"
#include "support/CompiledRule.h"
#include "support/Waits.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tw::test::Rule;

// The lines of a list come as the helper finds them, not when it has searched the whole page: here its search of
// the rest of the page would run far longer than the search may, and the first line comes all the same.
TEST(SearchHelperReplies, AListsLinesComeWhileTheHelperSearchesOn) {
    std::string page;
    for (int i = 0; i < 5000; ++i) page += "1<";  // more replies than the helper sends at once
    // No "<" in the last megabyte: from every position there the rule's second way runs to the page's end.
    page += std::string(1 << 20, 'q');
    int first = 0;
    EXPECT_FALSE(Rule("(*NO_START_OPT)([0-9])<|[^<]*<z")->MatchEach(page, RegExpBudget(10s), [&](std::size_t, int rc) {
        first = rc;
        return false;
    }));
    EXPECT_EQ(first, 2) << "a line, not the end of the allowance";
}

// A write that a signal cuts short (as a stop and a continue of the helper do while the program has not read its
// replies yet) goes on where it was cut: the reader gets every byte once, in order.
TEST(WholeMessages, AWriteCutShortGoesOnWhereItStopped) {
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};  // without SA_RESTART: the write returns what it has written so far
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    const int room = ::fcntl(fds[1], F_GETPIPE_SZ);
    std::string message(4 * static_cast<std::size_t>(room), '\0');
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7 % 251);
    bool written = false;
    std::thread writer([&] {
        written = match_protocol::WriteAll(fds[1], message.data(), message.size());
        ::close(fds[1]);
    });
    // Once the pipe is full the write has put a part through and waits for room.
    const Clock::time_point bound = Clock::now() + tw::test::kBound;
    for (int queued = 0; ::ioctl(fds[0], FIONREAD, &queued) == 0 && queued < room && Clock::now() < bound;) {
        std::this_thread::sleep_for(1ms);
    }
    ::pthread_kill(writer.native_handle(), SIGUSR1);
    std::string received;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
    }
    writer.join();
    ::close(fds[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), message.size());
    EXPECT_TRUE(received == message) << "the part before the signal came again";
}

}  // namespace
