// Reading the process environment through a replaceable function, so that code depending on it can be
// tested with an environment of the test's own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tw {

// The value of one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The real environment of the process.
EnvLookup SystemEnvironment();

// A fixed environment (tests).
EnvLookup FixedEnvironment(std::map<std::string, std::string> values);

}  // namespace tw
