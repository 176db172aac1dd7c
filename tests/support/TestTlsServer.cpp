/*
 * Builds the loopback HTTPS server in three steps: a throwaway folder from mkdtemp, then a key and
 * certificate written there by `openssl req`, then `openssl s_server` started in that folder with
 * its standard output on a pipe. A drain thread reads that pipe, and the constructor waits on the
 * condition variable until the thread reports either the port the server chose or that the output
 * ended. Every failure sets m_error and leaves m_port at 0, so Started() is false. The destructor
 * stops the child before joining the thread, because the thread ends only at end of output.
 */
#include "support/TestTlsServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tw::test {

namespace {

// Starts `args` (looked up on PATH) with standard input from /dev/null, standard output to `outFd`
// (or /dev/null when -1) and standard error to /dev/null; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd, int outFd) {
    // posix_spawnp takes a null-terminated char* array; the pointers stay valid because `args`
    // outlives the call.
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    pid_t pid = -1;
    // The p variant searches PATH for argv[0], so "openssl" need not be a full path.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool Run(const std::vector<std::string>& args, const std::string& cwd) {
    const pid_t pid = Spawn(args, cwd, -1);
    if (pid < 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool TestTlsServer::OpenSslAvailable() { return Run({"openssl", "version"}, ""); }

TestTlsServer::TestTlsServer(const std::string& certHost) {
    std::string templ = (std::filesystem::temp_directory_path() / "twtls-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        m_error = "cannot make a folder";
        return;
    }
    m_dir = templ;
    in_addr ignored{};
    const bool isIp = inet_pton(AF_INET, certHost.c_str(), &ignored) == 1;
    const std::string san = std::string("subjectAltName=") + (isIp ? "IP:" : "DNS:") + certHost;
    // Running in m_dir puts key.pem and cert.pem in the fresh folder, where s_server below and
    // CertFile() find them.
    if (!Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=" + certHost, "-addext", san},
             m_dir)) {
        m_error = "openssl req failed";
        return;
    }
    int fds[2];
    // O_CLOEXEC keeps both ends out of other children; the dup2 in the spawn gives the child its
    // own stdout copy without the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    // Port 0 lets the kernel pick a free port, which s_server then prints; -WWW serves files from
    // its working folder.
    m_pid = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                  m_dir, fds[1]);
    // Once the parent's write end is closed, the child holds the only one, so the drain sees end
    // of file when the child ends.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        m_error = "cannot start openssl s_server";
        return;
    }
    m_drain = std::thread([this, fd = fds[0]] { Drain(fd); });
    std::unique_lock lock(m_mutex);
    // A port of 0 means nothing has been heard yet, and -1 means the output ended without an
    // announcement. After 20 s with neither, the wait gives up and m_port stays 0.
    if (!m_portKnown.wait_for(lock, std::chrono::seconds(20), [&] { return m_announcedPort != 0; }) ||
        m_announcedPort < 0) {
        m_error = "openssl s_server did not announce its port";
        return;
    }
    m_port = m_announcedPort;
}

TestTlsServer::~TestTlsServer() {
    // The child is sent SIGTERM and then reaped; only then does the pipe reach end of file, so
    // joining the drain before this could block forever.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_drain.joinable()) {
        m_drain.join();
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

// Reads the child's output to its end, so that it never blocks on a full pipe, and picks the port out
// of its "ACCEPT 127.0.0.1:<port>" line.
void TestTlsServer::Drain(int fd) {
    std::string text;
    bool announced = false;
    char buf[1024];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        // After the port is known the output is still read, only to keep the pipe from filling,
        // and is thrown away.
        if (announced) {
            continue;
        }
        text.append(buf, static_cast<std::size_t>(n));
        // The text is kept from the start until the announcement, so a line split across reads is
        // still found.
        const auto pos = text.find("ACCEPT 127.0.0.1:");
        if (pos != std::string::npos && text.find('\n', pos) != std::string::npos) {
            announced = true;
            std::lock_guard lock(m_mutex);
            m_announcedPort = std::atoi(text.c_str() + pos + 17);
            m_portKnown.notify_all();
        }
    }
    close(fd);
    std::lock_guard lock(m_mutex);
    // Reporting -1 under the lock ends the constructor's wait at once instead of letting it run
    // out its 20 s.
    if (!announced) {
        m_announcedPort = -1;
        m_portKnown.notify_all();
    }
}

void TestTlsServer::AddFile(const std::string& name, const std::string& content) const {
    if (m_dir.empty()) {
        return;
    }
    // s_server -WWW serves paths relative to m_dir, so a file added here is reached at Url(name);
    // nothing is written when the folder could not be made.
    std::ofstream(m_dir + "/" + name, std::ios::binary) << content;
}

std::string TestTlsServer::Url(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + "/" + name;
}

}  // namespace tw::test
