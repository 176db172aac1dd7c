// What the system says of a process's memory: a field of /proc/PID/status, such as RssShmem (its shared memory
// in place) or RssAnon (its own heap and stacks in place).
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace tw::test {

// The field `name` of the status of process `pid` (0: this process), in KiB; -1 when the process is gone.
inline long StatusKib(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status");
    if (!in) return -1;
    const std::string key = name + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return 0;
}

}  // namespace tw::test
