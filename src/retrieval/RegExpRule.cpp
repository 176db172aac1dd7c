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

// Each rule is compiled with a callout near its start (WithStartCallout), so the library calls back at every
// start position it tries; the library's match limit bounds what one start position may cost. The JIT needs
// a small part of a second for that limit, so it looks at the budget on every so many calls, which keeps the
// calls cheap on ordinary pages; the interpreter may need the better part of a second, so it looks every time.
constexpr uint32_t kStartsPerLookJit = 16;

struct BudgetWatch {
    const RegExpBudget& budget;
    uint32_t startsPerLook = kStartsPerLookJit;
    uint32_t countdown = kStartsPerLookJit;
    int stop = 0;  // why the budget abandoned the match
};

int LookAtBudget(pcre2_callout_block*, void* data) {
    auto& watch = *static_cast<BudgetWatch*>(data);
    if (--watch.countdown != 0) return 0;
    watch.countdown = watch.startsPerLook;
    watch.stop = watch.budget.StopCode();
    return watch.stop != 0 ? PCRE2_ERROR_CALLOUT : 0;
}

pcre2_code* CompilePattern(std::string_view pattern, uint32_t options, int& errorCode, PCRE2_SIZE& offset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &errorCode,
                         &offset, nullptr);
}

bool IsPlainText(char c) {
    switch (c) {
    case '\\':
    case '^':
    case '$':
    case '.':
    case '[':
    case '|':
    case '(':
    case ')':
    case '?':
    case '*':
    case '+':
    case '{': return false;
    default: return true;
    }
}

bool IsQuantifier(char c) { return c == '?' || c == '*' || c == '+' || c == '{'; }

// Whether `pattern` may have alternatives of its own, a "|" outside every group: then another alternative may
// begin where the first one's text does not stand. What the scan does not follow (quoted text, comments,
// free-spacing mode, verb names) counts as such.
bool MayHaveAlternatives(std::string_view pattern) {
    const std::size_t size = pattern.size();
    int depth = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < size && (pattern[i + 1] == 'Q' || pattern[i + 1] == 'c')) return true;
            ++i;
        } else if (c == '[') {
            std::size_t j = i + 1;
            if (j < size && pattern[j] == '^') ++j;
            if (j < size && pattern[j] == ']') ++j;  // a "]" first in a class is one of its characters
            for (; j < size && pattern[j] != ']'; ++j) {
                if (pattern[j] == '\\') {
                    if (j + 1 < size && (pattern[j + 1] == 'Q' || pattern[j + 1] == 'c')) return true;
                    ++j;
                } else if (pattern.substr(j, 2) == "[:") {
                    const std::size_t close = pattern.find(":]", j + 2);
                    if (close == std::string_view::npos) return true;
                    j = close + 1;
                }
            }
            if (j >= size) return true;
            i = j;
        } else if (c == '(') {
            const std::string_view rest = pattern.substr(i);
            if (rest.starts_with("(?#") || (rest.starts_with("(*") && rest.find(':') < rest.find(')'))) return true;
            if (rest.starts_with("(?")) {
                constexpr std::string_view kOptionLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ^-";
                const std::size_t end = rest.find_first_not_of(kOptionLetters, 2);
                if (rest.substr(2, end - 2).find('x') != std::string_view::npos) return true;
            }
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '|' && depth <= 0) {
            return true;
        }
    }
    return false;
}

// The rule with a callout where every try of a start position passes. Settings such as
// "(*LIMIT_MATCH=1000)" count only at the very start of a rule, so the callout goes after them (and after verbs
// that stand first, such as "(*COMMIT)", which is all the same to them). It also goes after the plain text that
// a rule without alternatives begins with ("Kurs: "): a try that fails within that text has cost no more than
// its length, and the library calls back only where the text stands, which on ordinary pages is seldom.
// Should the scan of the rule go wrong, only the place of the callout (how soon a stop is seen) would suffer,
// never what the rule matches.
std::string WithStartCallout(std::string_view pattern) {
    std::size_t at = 0;
    for (;;) {
        if (pattern.substr(at, 2) != "(*") break;
        std::size_t i = at + 2;
        while (i < pattern.size() && ((pattern[i] >= 'A' && pattern[i] <= 'Z') || pattern[i] == '_' ||
                                      (pattern[i] >= '0' && pattern[i] <= '9'))) {
            ++i;
        }
        if (i == at + 2) break;
        if (i < pattern.size() && pattern[i] == '=') {
            ++i;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
        }
        if (i >= pattern.size() || pattern[i] != ')') break;
        at = i + 1;
    }
    if (!MayHaveAlternatives(pattern)) {
        std::size_t end = at;
        while (end < pattern.size() && IsPlainText(pattern[end])) ++end;
        // A quantifier repeats the character before it, which then belongs to what follows the callout.
        if (end > at && end < pattern.size() && IsQuantifier(pattern[end])) --end;
        at = end;
    }
    std::string out(pattern.substr(0, at));
    out += "(?C)";
    out += pattern.substr(at);
    return out;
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
    pcre2_code* code = CompilePattern(WithStartCallout(pattern), options, errorCode, offset);
    // The callout changes nothing of what the rule accepts or matches, but the compiled rule has a limit of
    // size: a rule too large with it is searched without. A rule that fails says where it fails as written.
    if (code == nullptr) code = CompilePattern(pattern, options, errorCode, offset);
    if (code == nullptr) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) buffer[0] = 0;
        errorMessage = reinterpret_cast<const char*>(buffer);
        errorOffset = offset > static_cast<PCRE2_SIZE>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : static_cast<int>(offset);
        return nullptr;
    }
    auto rule = std::make_unique<RegExpRule>(Key{});
    rule->m_code.reset(code);
    // The JIT is optional: without it (or when it refuses the pattern) the interpreter matches.
    rule->m_jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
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
    BudgetWatch watch{budget};
    pcre2_set_callout(m_context.get(), &LookAtBudget, &watch);
    const auto run = [&](uint32_t options) {
        if (!m_jit || (options & PCRE2_NO_JIT) != 0) watch.startsPerLook = watch.countdown = 1;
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
