/*
 * Starts a program with fork and execve, sends both its output streams into one file in the
 * scratch folder, and keeps a pidfd so that Wait can block with a time bound. Between fork and
 * exec the child ties its life to the test process, optionally leads its own process group, drops
 * to another user and lowers resource limits. Wait kills the child first if the bound passed,
 * reaps it, and then reads the file. The destructor kills and reaps a child that Wait never
 * collected.
 */
#include "support/ToolRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "support/ScratchFolder.h"

extern char** environ;

namespace tw::test {

ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& scratchFolder, ToolStart start)
    : m_outPath(scratchFolder + "/tool-output.txt") {
    // argv[0] is the program path itself; argStore owns the strings that argv points into.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore(env);
    for (char** e = environ; start.inheritEnvironment && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The length includes the '=', so "HOME=/root" is dropped when `env` holds "HOME=/x", but
        // not when it holds "HOMEDIR=/x".
        const size_t nameLen = eq ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const std::string& mine : env) replaced |= mine.compare(0, nameLen, *e, nameLen) == 0;
        if (!replaced) envStore.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The descriptor is opened with O_CLOEXEC, and its dup2 copies onto 1 and 2 lose the flag, so
    // after exec the program holds only those two.
    const int out = ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        m_error = "cannot create " + m_outPath + ": " + std::strerror(errno);
        return;
    }
    // The parent's pid is taken before fork so the child can tell whether it has already been
    // reparented.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the test process has threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the test died before the line above
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (start.ownProcessGroup) ::setpgid(0, 0);
        // The user first: a process limit that the user already reaches when it becomes the user would fail the exec.
        if (start.user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(start.user) != 0 || ::setuid(start.user) != 0))
            ::_exit(126);
        if (start.user != 0) ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a change of user clears it
        for (const auto& [resource, value] : {std::pair{RLIMIT_FSIZE, start.fileSizeLimit},
                                             std::pair{RLIMIT_AS, start.addressSpaceLimit},
                                             std::pair{RLIMIT_NPROC, start.processLimit},
                                             std::pair{RLIMIT_NOFILE, start.openFileLimit}}) {
            // Only the soft limit changes and the hard limit is kept as read; RLIM_INFINITY leaves
            // the resource alone. A failed change of user ends the child with 126 and a failed
            // exec with 127, and Wait reports these as exit codes.
            if (value == RLIM_INFINITY) continue;
            rlimit limit{};
            ::getrlimit(resource, &limit);
            limit.rlim_cur = value;
            ::setrlimit(resource, &limit);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    // The output descriptor is already closed at this point, so a failed fork leaves nothing open.
    if (pid < 0) {
        m_error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return;
    }
    // Also here, so that the group is there whichever of the two comes first.
    if (start.ownProcessGroup) ::setpgid(pid, pid);
    m_pid = pid;
    // pidfd_open can fail and leave -1; Wait then blocks in waitpid without its bound.
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ToolProcess::~ToolProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
}

ToolResult ToolProcess::Wait(std::chrono::milliseconds bound, int* rawStatus) {
    ToolResult result;
    // When the start failed, the reason stands in as the output.
    if (m_pid <= 0) {
        result.output = m_error;
        return result;
    }
    // The process's descriptor becomes readable when it ends.
    bool ended = true;
    // The bound is given to poll in milliseconds; a result of 0 means the bound passed with the
    // program still running.
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        int rc = 0;
        while ((rc = ::poll(&p, 1, static_cast<int>(bound.count()))) < 0 && errno == EINTR) {
        }
        ended = rc > 0;
    }
    if (!ended) ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Resetting m_pid stops the destructor from killing or reaping a pid that is gone and may be
    // reused.
    m_pid = -1;
    if (rawStatus) *rawStatus = status;
    // A program killed by a signal, including the kill above, keeps exitCode at -1.
    if (ended && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // The file is read only after waitpid, so everything the program wrote is in it.
    result.output = ReadFileText(m_outPath);
    if (!ended) result.output += "\n[killed: still running after " + std::to_string(bound.count()) + " ms]";
    return result;
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& scratchFolder) {
    // The ToolProcess is a temporary, so a program that outlives the default two-minute bound is
    // killed by Wait and reaped before this returns.
    return ToolProcess(program, args, env, scratchFolder).Wait();
}

}  // namespace tw::test
