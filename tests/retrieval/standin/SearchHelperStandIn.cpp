// A stand-in for the search helper, put in its place by the tests: it speaks the helper's protocol but answers as
// a helper of another build, a broken one or a hostile one would, or it passes the real helper's words on in
// pieces. The program must never take a match from it, never crash or hang on it, and leave no process of it.
//
//   SearchHelperStandIn MODE PIDFILE [REAL_HELPER]
//
// It adds its process id to PIDFILE first. MODE:
//   other-build    first words of another build, then canned matches
//   cannot-serve   first words that say it could not start (EAGAIN), then it goes
//   pairs-missing, pairs-many, base-beyond, offsets-beyond, offsets-backwards, offsets-huge, end-first,
//   stop-code      a reply of that fault to every request
//   hang-up        reads the request, closes its end of the socket and lives on
//   stopped        reads the request and stops itself (SIGSTOP)
//   read-exit      reads the request and exits
//   silent         reads the request and never answers
//   bytewise       runs REAL_HELPER and passes its words on one byte at a time
//   once           runs REAL_HELPER for the first request and exits when the next one comes
//   mute           never says its first words
//   half-reply     half a reply to every request, and nothing more
//   dribble        a reply to every request, a byte every 100 ms
//   slow-read      runs REAL_HELPER and passes the program's words on to it a millisecond apart, 64 KB at a time
//   pairs-fewer, groups-over, base-off, whole-unset, highest-unset
//                  a single match's reply of that fault to every request
//   next-base-off, line-end-past
//                  a list's first line as the real helper gives it on "Kurs 12\n...", then a second line of that fault
//   line-at-end    a list's first line whose highest group ends at the page's end, then a line there
//   answer-exit    answers the first request as the real helper would on "Kurs 12", and the next one with its
//                  first line only, then exits
//   last-words     reads the request, waits for SIGUSR1, then answers as the real helper would on "Kurs 12" and exits
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "retrieval/MatchBuild.h"
#include "retrieval/MatchProtocol.h"
#include "retrieval/tools/WholeMessages.h"

namespace {

using namespace match_protocol;

void Write(int fd, const void* data, std::size_t size) {
    if (!WriteAll(fd, data, size)) std::exit(1);
}

void Say(Reply reply, std::initializer_list<uint64_t> offsets) {
    Write(kSocketFd, &reply, sizeof reply);
    for (const uint64_t offset : offsets) Write(kSocketFd, &offset, sizeof offset);
}

void Forever() {
    for (;;) ::pause();
}

// Runs the real helper on the page's memory and a socket of our own, and passes its words on, one byte at a time
// for "bytewise"; for "once", the first request only; for "slow-read", the program's words slowly.
int Relay(const std::string& mode, const char* helper) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) return 1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(sockets[1], kSocketFd);
        ::close(sockets[0]);
        ::close(sockets[1]);
        ::execl(helper, helper, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(sockets[1]);
    const int helperFd = sockets[0];
    bool asked = false;
    std::string request;
    for (;;) {
        pollfd fds[2] = {{kSocketFd, POLLIN, 0}, {helperFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        char buffer[65536];
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(kSocketFd, buffer, sizeof buffer);
            if (n <= 0) return 0;
            if (mode == "once" && asked) return 0;
            request.append(buffer, static_cast<std::size_t>(n));
            if (request.size() >= sizeof(Request)) {
                Request r;
                std::memcpy(&r, request.data(), sizeof r);
                asked = request.size() >= sizeof r + r.patternBytes;
            }
            Write(helperFd, buffer, static_cast<std::size_t>(n));
            if (mode == "slow-read") ::usleep(1000);
        }
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(helperFd, buffer, sizeof buffer);
            if (n <= 0) return 1;
            if (mode == "bytewise") {
                for (ssize_t i = 0; i < n; ++i) {
                    Write(kSocketFd, buffer + i, 1);
                    ::usleep(300);
                }
            } else {
                Write(kSocketFd, buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    // Held before anyone may know of the process, so that it comes whenever it is sent.
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    if (mode == "last-words") ::sigprocmask(SIG_BLOCK, &go, nullptr);
    if (FILE* f = std::fopen(argv[2], "a")) {
        std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
        std::fclose(f);
    }
    if (mode == "bytewise" || mode == "once" || mode == "slow-read") return argc > 3 ? Relay(mode, argv[3]) : 2;

    if (mode == "mute") Forever();
    Hello hello;
    hello.build = mode == "other-build" ? kBuildIdentity ^ 1 : kBuildIdentity;
    if (mode == "cannot-serve") hello.error = EAGAIN;
    Write(kSocketFd, &hello, sizeof hello);
    if (mode == "cannot-serve") return 1;
    for (int asked = 0;; ++asked) {
        Request request;
        std::string pattern;
        if (!ReadAll(kSocketFd, &request, sizeof request)) return 0;
        pattern.resize(request.patternBytes);
        if (!ReadAll(kSocketFd, pattern.data(), pattern.size())) return 0;
        const uint64_t page = request.pageBytes;
        if (mode == "hang-up") {
            ::close(kSocketFd);
            Forever();
        }
        if (mode == "read-exit") return 0;
        if (mode == "stopped") ::raise(SIGSTOP);
        if (mode == "last-words") {
            int signal = 0;
            ::sigwait(&go, &signal);
            Say({2, 2, 0}, {0, 7, 5, 7});
            return 0;
        }
        if (mode == "silent") Forever();
        if (mode == "other-build") Say({2, 2, 0}, {0, page, 0, 1});
        if (mode == "pairs-missing") Say({20, 0, 0}, {});
        if (mode == "pairs-many") Say({1000, 1, 0}, {0, 1});
        if (mode == "base-beyond") Say({2, 2, page + 100}, {0, 1, 0, 1});
        if (mode == "offsets-beyond") Say({2, 2, 0}, {0, page + 1, 0, 1});
        if (mode == "offsets-backwards") Say({2, 2, 0}, {0, page, page, 0});
        if (mode == "offsets-huge") Say({2, 2, 0}, {~uint64_t{0} - 1, ~uint64_t{0} - 1, 0, 1});
        if (mode == "end-first") Say({kEndOfPage, 0, page}, {});
        if (mode == "stop-code") Say({-10001, 0, 0}, {});
        if (mode == "half-reply") {
            const Reply reply{1, 1, 0};
            Write(kSocketFd, &reply, sizeof reply / 2);
            Forever();
        }
        if (mode == "dribble") {
            const Reply reply{1, 1, 0};
            const uint64_t offsets[2] = {0, 1};
            std::string bytes(reinterpret_cast<const char*>(&reply), sizeof reply);
            bytes.append(reinterpret_cast<const char*>(offsets), sizeof offsets);
            for (const char byte : bytes) {
                Write(kSocketFd, &byte, 1);
                ::usleep(100'000);
            }
        }
        if (mode == "pairs-fewer") Say({2, 1, 0}, {5, 7});
        if (mode == "groups-over") {
            Say({kMaxGroups + 2, kMaxGroups + 2, 0}, {});
            const uint64_t pair[2] = {5, 7};
            for (int i = 0; i < kMaxGroups + 2; ++i) Write(kSocketFd, pair, sizeof pair);
        }
        if (mode == "base-off") Say({2, 2, 5}, {0, 2, 0, 2});
        if (mode == "whole-unset") Say({1, 1, 0}, {kUnsetOffset, kUnsetOffset});
        if (mode == "highest-unset") Say({2, 2, 0}, {0, 7, kUnsetOffset, kUnsetOffset});
        // The first line of "Kurs 12\n13\n14\n": the next one begins behind its group, at 7.
        const auto firstLine = [] { Say({2, 2, 0}, {5, 8, 5, 7}); };
        if (mode == "next-base-off") {
            firstLine();
            Say({2, 2, 8}, {0, 2, 0, 2});
        }
        if (mode == "line-end-past") {
            firstLine();
            Say({2, 2, 7}, {1, page - 7 + 1, 1, 3});
        }
        if (mode == "line-at-end") {
            // "12" read, then a group that reaches the page's end: the next line could only begin there.
            Say({3, 3, 0}, {5, 8, 5, 7, page - 1, page});
            Say({2, 2, page}, {0, 0, 0, 0});
        }
        if (mode == "answer-exit" && asked == 0) Say({2, 2, 0}, {0, 7, 5, 7});
        if (mode == "answer-exit" && asked > 0) {
            firstLine();
            return 0;
        }
    }
}
