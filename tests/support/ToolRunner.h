// Runs a built program of the project with an argument vector (never through a shell) and collects what it
// writes to standard output and standard error.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tw::test {

struct ToolResult {
    int exitCode = -1;   // -1 when the program did not end normally
    std::string output;  // standard output and standard error together
};

// `env` entries ("NAME=value") replace those of the same name in the test's environment.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& scratchFolder);

}  // namespace tw::test
