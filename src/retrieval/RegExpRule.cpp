#include "retrieval/RegExpRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "resources/DownloadTexts.h"
#include "resources/Strings.h"

namespace {

std::atomic<RegExpBudget::Clock::time_point (*)()> g_testClock{nullptr};

// Each rule is compiled with a callout before each of its items (PCRE2_AUTO_CALLOUT), so the library calls back
// between any two steps of a match, wherever in the rule and the page the cost lies, also within a single
// start position or an assertion. Between two calls the library does at most one item, which reads no more
// than the subject once (a repeat, a back reference), so the budget is read on every so many calls, fewer on
// larger subjects: the calls themselves stay cheap, and the work between two readings stays below
// kBytesPerLook reads of the subject's bytes, a small part of a second.
constexpr uint32_t kCalloutsPerLook = 1024;
constexpr std::size_t kBytesPerLook = std::size_t{64} << 20;

uint32_t CalloutsPerLook(std::size_t subjectSize) {
    return static_cast<uint32_t>(std::clamp<std::size_t>(kBytesPerLook / std::max<std::size_t>(subjectSize, 1), 1,
                                                         kCalloutsPerLook));
}

struct BudgetWatch {
    const RegExpBudget& budget;
    uint32_t calloutsPerLook;
    uint32_t countdown = calloutsPerLook;
    int stop = 0;  // why the budget abandoned the match
};

// Also called at the rule's own callouts, which, as in a match without a callout function, change nothing.
int LookAtBudget(pcre2_callout_block*, void* data) {
    auto& watch = *static_cast<BudgetWatch*>(data);
    if (--watch.countdown != 0) return 0;
    watch.countdown = watch.calloutsPerLook;
    watch.stop = watch.budget.StopCode();
    return watch.stop != 0 ? PCRE2_ERROR_CALLOUT : 0;
}

pcre2_code* CompilePattern(std::string_view pattern, uint32_t options, int& errorCode, PCRE2_SIZE& offset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &errorCode,
                         &offset, nullptr);
}

}  // namespace

RegExpBudget::RegExpBudget(std::chrono::milliseconds allowance, std::function<bool()> cancelled)
    : m_allowance(allowance), m_deadline(Now() + allowance), m_cancelled(std::move(cancelled)) {}

RegExpBudget::Clock::time_point RegExpBudget::Now() const {
    const auto clock = g_testClock.load();
    return clock != nullptr ? clock() : Clock::now();
}

int RegExpBudget::StopCode() const {
    if (m_cancelled && m_cancelled()) return RegExpRule::kCancelled;
    if (Now() >= m_deadline) return RegExpRule::kTimedOut;
    return 0;
}

void RegExpBudget::SetClockForTesting(Clock::time_point (*now)()) { g_testClock = now; }

std::string RegExpStopText(int code, const RegExpBudget& budget) {
    if (code == RegExpRule::kCancelled) return text::extraction::kSearchCancelled;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget.Allowance()).count();
    return tw::FormatText(text::extraction::kSearchTimedOut, static_cast<long long>(seconds));
}

void RegExpRule::Deleters::operator()(pcre2_code* p) const { pcre2_code_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }

RegExpRule::~RegExpRule() = default;

std::unique_ptr<RegExpRule> RegExpRule::Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                                std::string& errorMessage) {
    uint32_t options = PCRE2_MULTILINE | PCRE2_DOTALL;
    if (ignoreCase) options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE offset = 0;
    // The callouts leave the rule's text as it is, so errors and their offsets are those of the rule as written.
    pcre2_code* code = CompilePattern(pattern, options | PCRE2_AUTO_CALLOUT, errorCode, offset);
    if (code == nullptr) {
        // A rule that compiles only without its callouts could not be stopped: it is refused, never searched
        // unbounded.
        const std::unique_ptr<pcre2_code, Deleters> plain(CompilePattern(pattern, options, errorCode, offset));
        PCRE2_UCHAR buffer[256];
        if (plain) {
            errorMessage = text::extraction::kRuleCannotBeBounded;
        } else {
            if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) buffer[0] = 0;
            errorMessage = reinterpret_cast<const char*>(buffer);
        }
        errorOffset = offset > static_cast<PCRE2_SIZE>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : static_cast<int>(offset);
        return nullptr;
    }
    auto rule = std::make_unique<RegExpRule>(Key{});
    rule->m_code.reset(code);
    // The JIT is optional: without it (or when it refuses the pattern) the interpreter matches. A rule that
    // forbids it ("(*NO_JIT)") compiles without error but has no JIT code.
    std::size_t jitSize = 0;
    rule->m_jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0 &&
                  pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
    rule->m_matchData.reset(pcre2_match_data_create(kMaxGroups + 1, nullptr));
    rule->m_context.reset(pcre2_match_context_create(nullptr));
    if (!rule->m_matchData || !rule->m_context) throw std::bad_alloc();
    pcre2_set_match_limit(rule->m_context.get(), kMatchLimit);
    pcre2_set_depth_limit(rule->m_context.get(), kDepthLimit);
    pcre2_set_heap_limit(rule->m_context.get(), kHeapLimitKiB);
    return rule;
}

int RegExpRule::Match(std::string_view subject) { return MatchFrom(subject, 0); }

int RegExpRule::MatchFrom(std::string_view subject, std::size_t startOffset) {
    return MatchFrom(subject, startOffset, RegExpBudget());
}

int RegExpRule::MatchFrom(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget) {
    m_pairs = 0;
    if (startOffset > subject.size()) return PCRE2_ERROR_NOMATCH;
    if (const int stop = budget.StopCode()) return stop;
    BudgetWatch watch{budget, CalloutsPerLook(subject.size())};
    pcre2_set_callout(m_context.get(), &LookAtBudget, &watch);
    const auto run = [&](uint32_t options) {
        return pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                           startOffset, options, m_matchData.get(), m_context.get());
    };
    int rc = run(0);
    // The JIT's own stack is small; a rule that needs more is matched again by the interpreter, whose
    // backtracking memory the heap limit bounds.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && m_jit) rc = run(PCRE2_NO_JIT);
    pcre2_set_callout(m_context.get(), nullptr, nullptr);
    if (rc == PCRE2_ERROR_CALLOUT && watch.stop != 0) rc = watch.stop;
    m_pairs = rc > 0 ? rc : 0;
    return rc;
}

int RegExpRule::Match(std::string_view subject, uint64_t& budget) {
    // The library tells only whether a match stayed within its limit, not what it used; limits that
    // double from a small start cost at most twice what the match needs, and every try is paid for.
    constexpr uint64_t kFirstTry = 256;
    int rc = PCRE2_ERROR_MATCHLIMIT;
    for (uint64_t limit = kFirstTry;; limit *= 2) {
        limit = std::min({limit, budget, uint64_t{kMatchLimit}});
        if (limit == 0) {
            rc = PCRE2_ERROR_MATCHLIMIT;
            break;
        }
        pcre2_set_match_limit(m_context.get(), static_cast<uint32_t>(limit));
        rc = Match(subject);
        budget -= limit;
        if (rc != PCRE2_ERROR_MATCHLIMIT || limit == kMatchLimit) break;
    }
    pcre2_set_match_limit(m_context.get(), kMatchLimit);
    return rc;
}

std::size_t RegExpRule::Start(int i) const {
    if (i < 0 || i >= m_pairs) return kUnset;
    const PCRE2_SIZE v = pcre2_get_ovector_pointer(m_matchData.get())[2 * i];
    return v == PCRE2_UNSET ? kUnset : static_cast<std::size_t>(v);
}

std::size_t RegExpRule::End(int i) const {
    if (i < 0 || i >= m_pairs) return kUnset;
    const PCRE2_SIZE start = pcre2_get_ovector_pointer(m_matchData.get())[2 * i];
    if (start == PCRE2_UNSET) return kUnset;
    return static_cast<std::size_t>(pcre2_get_ovector_pointer(m_matchData.get())[2 * i + 1]);
}

std::string_view RegExpRule::Group(std::string_view subject, int i) const {
    const std::size_t start = Start(i);
    const std::size_t end = End(i);
    // A \K inside an assertion can leave the start behind the end; such a group reads as empty.
    if (start == kUnset || start > subject.size() || end <= start) return {};
    return subject.substr(start, std::min(end, subject.size()) - start);
}
