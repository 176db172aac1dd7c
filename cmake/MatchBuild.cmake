# Writes the identity of one build of the program and its search helper (retrieval/MatchBuild.h), which the helper
# names first and the program checks before it believes anything the helper says. It follows every source of the
# two ends of their talk and the build folder, so that a helper of another build (an upgrade installed while the
# program runs, a helper built apart from its program) is refused rather than misread.
#   cmake -DOUTPUT=<header> -DSALT=<the build folder's own text> -DSOURCES=<a;b;...> -P MatchBuild.cmake
set(all "${SALT}")
foreach(source ${SOURCES})
  file(READ "${source}" text)
  string(APPEND all "${text}")
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING "${hash}" 0 16 identity)
set(content "// Made by the build (cmake/MatchBuild.cmake): the identity of this build's program and search helper.
#pragma once

#include <cstdint>

namespace match_protocol {
inline constexpr uint64_t kBuildIdentity = 0x${identity}ull;
}  // namespace match_protocol
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
