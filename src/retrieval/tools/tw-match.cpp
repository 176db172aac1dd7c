// The search helper: matches the program's rules on its pages, one plain match of the library each. It runs in
// a process of its own so that the program can end a search the moment Stop is pressed or its time is up,
// whatever the rule, by ending the process: nothing inside one match of the library can be stopped from outside.
// It speaks only to the program that started it (match_protocol) and ends when that program is gone.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <list>
#include <string>

#include "retrieval/MatchBuild.h"
#include "retrieval/MatchProtocol.h"
#include "retrieval/tools/WholeMessages.h"

namespace {

using namespace match_protocol;

// The rules matched lately, compiled once: the wizard and the rule test try many rules on one page, and come
// back to them.
class Rules {
public:
    ~Rules() {
        for (Rule& r : m_rules) pcre2_code_free(r.code);
    }
    // Null for a rule that does not compile (the program compiled it before it asked, so only memory that runs
    // short can fail it here).
    pcre2_code* Get(const std::string& pattern, uint32_t options) {
        const auto found = std::find_if(m_rules.begin(), m_rules.end(), [&](const Rule& r) {
            return r.options == options && r.pattern == pattern;
        });
        if (found != m_rules.end()) {
            m_rules.splice(m_rules.begin(), m_rules, found);
            return found->code;
        }
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &error, &offset, nullptr);
        if (code == nullptr) return nullptr;
        // Without the JIT (a rule too large for it, or one that forbids it) the interpreter matches.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        if (m_rules.size() >= kKept) {
            pcre2_code_free(m_rules.back().code);
            m_rules.pop_back();
        }
        m_rules.push_front(Rule{options, pattern, code});
        return code;
    }

private:
    static constexpr std::size_t kKept = 16;
    struct Rule {
        uint32_t options;
        std::string pattern;
        pcre2_code* code;
    };
    std::list<Rule> m_rules;
};

// The page as the program left it in the shared memory, mapped as far as the pages asked for so far reach. The
// mapping is filled at once: a page read fault by fault costs many times as long where faults are dear.
class Page {
public:
    const char* Get(uint64_t bytes) {
        static const char kEmpty[1] = {0};
        if (bytes == 0) return kEmpty;
        if (bytes > m_mapped) {
            if (m_map != nullptr) ::munmap(m_map, m_mapped);
            m_map = nullptr;
            m_mapped = 0;
            void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, kPageFd, 0);
            if (map == MAP_FAILED) return nullptr;
            m_map = map;
            m_mapped = bytes;
        }
        return static_cast<const char*>(m_map);
    }

private:
    void* m_map = nullptr;
    uint64_t m_mapped = 0;
};

class Matcher {
public:
    Matcher() : m_context(pcre2_match_context_create(nullptr)) {
        if (m_context == nullptr) std::exit(EXIT_FAILURE);
        pcre2_set_match_limit(m_context, kMatchLimit);
        pcre2_set_depth_limit(m_context, kDepthLimit);
        pcre2_set_heap_limit(m_context, kHeapLimitKiB);
    }
    ~Matcher() {
        Forget();
        pcre2_match_context_free(m_context);
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    int Match(pcre2_code* code, const char* subject, std::size_t size, std::size_t start) {
        // Match data of its own for every match, as one plain match has: the interpreter checks a rule's own
        // heap limit only where its memory grows, so memory that a match before left behind would let it pass.
        Forget();
        m_data = pcre2_match_data_create(kMaxGroups + 1, nullptr);
        if (m_data == nullptr) return PCRE2_ERROR_NOMEMORY;
        const auto run = [&](uint32_t options) {
            return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), size, start, options, m_data, m_context);
        };
        const int rc = run(0);
        // The JIT's own stack is small; a rule that needs more is matched by the interpreter, whose backtracking
        // memory the heap limit bounds.
        return rc == PCRE2_ERROR_JIT_STACKLIMIT ? run(PCRE2_NO_JIT) : rc;
    }

    // The reply to a match of code `rc` on the subject at `base`, added to `out`.
    void AddReply(int rc, uint64_t base, std::string& out) const {
        Reply reply;
        reply.rc = rc;
        reply.pairs = rc > 0 ? static_cast<uint32_t>(rc) : 0;
        reply.base = base;
        out.append(reinterpret_cast<const char*>(&reply), sizeof reply);
        if (reply.pairs == 0) return;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
        for (uint32_t i = 0; i < 2 * reply.pairs; i += 2) {
            const bool unset = ovector[i] == PCRE2_UNSET;
            const uint64_t pair[2] = {unset ? kUnsetOffset : ovector[i], unset ? kUnsetOffset : ovector[i + 1]};
            out.append(reinterpret_cast<const char*>(pair), sizeof pair);
        }
    }

    // Where the next line's subject begins after a match of code `rc` > 0: behind the highest group set, at
    // least one byte on.
    uint64_t Advance(int rc) const {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
        const std::size_t highest = 2 * static_cast<std::size_t>(rc - 1);
        const uint64_t end = ovector[highest] == PCRE2_UNSET ? 0 : ovector[highest + 1];
        return std::max<uint64_t>(end, 1);
    }

    // Lets the last match's memory go, which the interpreter's backtracking can make large: a helper that waits
    // for the next search holds none.
    void Forget() {
        pcre2_match_data_free(m_data);
        m_data = nullptr;
    }

private:
    pcre2_match_data* m_data = nullptr;
    pcre2_match_context* m_context;
};

// Ends the helper when the program is gone, also in the midst of a match.
void* EndWithTheProgram(void*) {
    pollfd watch{kSocketFd, POLLRDHUP, 0};
    while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

}  // namespace

int main() {
    // A helper that could not end with the program must not serve: it says why, in its first words, and goes.
    Hello hello;
    hello.build = kBuildIdentity;
    pthread_t watcher;
    hello.error = ::pthread_create(&watcher, nullptr, EndWithTheProgram, nullptr);
    if (!WriteAll(kSocketFd, &hello, sizeof hello) || hello.error != 0) {
        return EXIT_FAILURE;
    }
    Rules rules;
    Page page;
    Matcher matcher;
    std::string pattern;
    std::string out;
    // Replies of a list's lines go out in batches: a line costs the library less than a write.
    constexpr std::size_t kBatch = 64 << 10;
    for (;;) {
        Request request;
        if (!ReadAll(kSocketFd, &request, sizeof request) || request.patternBytes > kMostPatternBytes) break;
        pattern.resize(request.patternBytes);
        if (!ReadAll(kSocketFd, pattern.data(), pattern.size())) break;
        out.clear();
        pcre2_code* code = rules.Get(pattern, request.options);
        const char* subject = page.Get(request.pageBytes);
        if (code == nullptr || subject == nullptr) {
            matcher.AddReply(PCRE2_ERROR_NOMEMORY, 0, out);
        } else if (request.startOffset > request.pageBytes) {
            matcher.AddReply(PCRE2_ERROR_BADOFFSET, 0, out);
        } else if (request.kind == Kind::kOnce) {
            const int rc = matcher.Match(code, subject, request.pageBytes, request.startOffset);
            matcher.AddReply(rc, 0, out);
        } else {
            uint64_t at = request.startOffset;
            for (;;) {
                if (at >= request.pageBytes) {
                    matcher.AddReply(kEndOfPage, at, out);
                    break;
                }
                const int rc = matcher.Match(code, subject + at, request.pageBytes - at, 0);
                matcher.AddReply(rc, at, out);
                if (rc <= 0) break;
                at += matcher.Advance(rc);
                if (out.size() >= kBatch) {
                    if (!WriteAll(kSocketFd, out.data(), out.size())) return EXIT_FAILURE;
                    out.clear();
                }
            }
        }
        matcher.Forget();
        if (!WriteAll(kSocketFd, out.data(), out.size())) break;
    }
    return EXIT_SUCCESS;
}
