// What the program and its search helper (tw-match) say to each other. The helper matches a rule on a page
// that the program has put into memory they share, as one plain match of the library, and answers with what
// the match found; the program ends a search that its budget ends by ending the helper. Both ends are built
// together from this header, so the messages are these structures as they lie in memory; the helper's first
// words name its build, and the program believes no helper of another one.
#pragma once

#include <cstdint>

namespace match_protocol {

// The library's limits of one match, so that a pathological rule ends as a failed match, and the groups a
// match hands back: the whole match and 19 groups.
inline constexpr uint32_t kMatchLimit = 10'000'000;
inline constexpr uint32_t kDepthLimit = 10'000'000;
inline constexpr uint32_t kHeapLimitKiB = 128 * 1024;
inline constexpr int kMaxGroups = 19;

// The helper's descriptors: the socket to the program (its standard input), and the page's shared memory.
inline constexpr int kSocketFd = 0;
inline constexpr int kPageFd = 3;

// The longest rule the helper reads.
inline constexpr uint64_t kMostPatternBytes = uint64_t{64} << 20;

// What a helper says first, as soon as it runs: the build it is of (kBuildIdentity of retrieval/MatchBuild.h, which
// only the two ends include, so that a new build compiles no more than them anew), and what keeps it from serving
// (an errno; 0 when it serves). It is as long as a reply, so that a helper that answers a request at once, as one of an
// earlier build does, is told apart by its first words all the same.
struct Hello {
    uint64_t build = 0;
    int32_t error = 0;
    uint32_t reserved = 0;
};

enum class Kind : uint32_t {
    // One match from the start offset.
    kOnce = 1,
    // Matches one after the other as a quotation list is read: the first at the start offset, each further one
    // on the rest of the page behind the highest group the one before set (at least one byte further), as a
    // subject of its own, so that "^" and lookbehinds see a fresh start there. A reply for each, up to the
    // first that finds no match; when the page ends first, a last reply of kEndOfPage.
    kEachLine = 2,
};

// Followed by `patternBytes` bytes of the rule. The page is the first `pageBytes` bytes of the shared memory.
struct Request {
    Kind kind = Kind::kOnce;
    uint32_t options = 0;  // the compile options
    uint64_t patternBytes = 0;
    uint64_t pageBytes = 0;
    uint64_t startOffset = 0;
};

// Followed by 2 * `pairs` offsets (uint64_t) into the subject that begins at `base` of the page; an unset group
// has both offsets at kUnsetOffset.
struct Reply {
    int32_t rc = 0;  // the library's code
    uint32_t pairs = 0;
    uint64_t base = 0;
};

inline constexpr int32_t kEndOfPage = INT32_MIN;
// The library's own codes of a failed match are small negative numbers; no other code comes from a helper.
inline constexpr int32_t kLowestLibraryCode = -999;
inline constexpr uint64_t kUnsetOffset = ~uint64_t{0};

static_assert(sizeof(Hello) == sizeof(Reply));

}  // namespace match_protocol
