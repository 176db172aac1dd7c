// Runs a built program of the project with an argument vector (never through a shell) and collects what it
// writes to standard output and standard error. A test ends what it starts: the program is killed when the
// test process dies (a test that timed out), when its ToolProcess goes, and when it outlives its bound.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

struct ToolResult {
    int exitCode = -1;   // -1 when the program did not end normally
    std::string output;  // standard output and standard error together
};

// How a program is started besides its arguments and environment.
struct ToolStart {
    bool inheritEnvironment = true;
    bool ownProcessGroup = false;  // leads a process group, as the job a terminal sends Ctrl+C to
    rlim_t fileSizeLimit = RLIM_INFINITY;  // ulimit -f, in bytes
    rlim_t addressSpaceLimit = RLIM_INFINITY;  // ulimit -v, in bytes
    // ulimit -u: the tasks (processes and threads) the program's user may have. It does not bind root, so a
    // test run as root gives the program a user of its own (`user`).
    rlim_t processLimit = RLIM_INFINITY;
    rlim_t openFileLimit = RLIM_INFINITY;  // ulimit -n
    uid_t user = 0;  // 0: the test's own user; else the program runs as this user and group (the test is root)
};

// One started program. `env` entries ("NAME=value") replace those of the same name in the test's
// environment; without `inheritEnvironment` they are the whole environment.
class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& scratchFolder, ToolStart start = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Waits until the program ends, at most `bound` (then it is killed and the result says so). The raw
    // wait status is kept in `rawStatus` when asked for.
    ToolResult Wait(std::chrono::milliseconds bound = std::chrono::minutes(2), int* rawStatus = nullptr);

private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
    std::string m_outPath;
    std::string m_error;
};

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& scratchFolder);

}  // namespace tw::test
