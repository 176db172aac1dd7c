// Starting helper programs (xdg-open, xdg-email) from an argument vector. No shell is involved, so
// an argument is always one argument, whatever characters it holds.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

// Starts argv[0] (searched on PATH) with the given arguments; the caller must wait for the child.
// nullopt, with errno saying why, when the program could not be started.
std::optional<pid_t> SpawnProcess(const std::vector<std::string>& argv);
// A helper that this process ends itself: the child takes each of this process's `descriptors` (ours, the
// number it has in the child) as its own, and no other descriptor of ours but its standard input, output and
// error; it runs in a session of its own, so that a terminal's Ctrl+C reaches this process and not the helper.
std::optional<pid_t> SpawnProcess(const std::vector<std::string>& argv,
                                  const std::vector<std::pair<int, int>>& descriptors);

// Where the program's own helper program `name` lies: in the folder set for helpers (tests and benchmarks run
// from the build tree set it), else beside the running program, else in the installed layout's
// libexec/tickwise beside its bin folder. Empty when the running program cannot be found.
std::filesystem::path HelperProgram(const std::string& name);
void SetHelperProgramFolder(const std::filesystem::path& folder);
// After a start of helper `name` that failed: the next HelperProgram looks for it again rather than naming the
// place it found before, so that a helper put back (or installed) while the program runs serves at once.
void LookForHelperProgramAgain(const std::string& name);
// Every place HelperProgram looks for helper `name`, in its order: the folder set for helpers, or beside the
// running program and then in the installed layout; none when the running program cannot be found.
std::vector<std::filesystem::path> HelperProgramPlaces(const std::string& name);
// Where helper `name` of the program at `program` lies when no folder is set: beside it, else in the installed
// layout's libexec/tickwise beside its bin folder.
std::filesystem::path HelperProgramOf(const std::filesystem::path& program, const std::string& name);

// Starts a program that runs on its own, in a session of its own with standard input from /dev/null.
// True when it was started. Children that have ended are collected at the next call.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace tw
