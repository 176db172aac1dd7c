/*
 * Turns environment reads into a replaceable function: one reads the real process environment, the
 * other answers from a map the caller supplies.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace tw {

EnvLookup SystemEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

EnvLookup FixedEnvironment(std::map<std::string, std::string> values) {
    // The map is moved into the lambda, so each returned lookup owns its copy.
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace tw
