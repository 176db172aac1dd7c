// Starting helper programs (xdg-open, xdg-email) from an argument vector. No shell is involved, so
// an argument is always one argument, whatever characters it holds.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {

// Starts argv[0] (searched on PATH) with the given arguments; the caller must wait for the child.
// nullopt when the program could not be started.
std::optional<pid_t> SpawnProcess(const std::vector<std::string>& argv);

// Starts a program that runs on its own, in a session of its own with standard input from /dev/null.
// True when it was started. Children that have ended are collected at the next call.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace tw
