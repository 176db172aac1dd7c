// How long a test waits for something that is due at once: far beyond any honest delay, even under the
// sanitizers, so that only a hang ends the wait.
#pragma once

#include <chrono>

namespace tw::test {

inline constexpr std::chrono::seconds kBound{20};

}  // namespace tw::test
