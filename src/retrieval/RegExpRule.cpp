#include "retrieval/RegExpRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "platform/RegFormat.h"
#include "resources/DownloadTexts.h"
#include "resources/Strings.h"

// How a search stays within its budget at the pace of the library's own search.
//
// One match of the library over a page cannot be stopped from outside, and its match limit counts steps per start
// position only. A search is therefore one match of the rule with a callout at each place where the work since
// the last one could otherwise grow beyond a run over the page (RuleItems): before every item that reads an
// unbounded run, every back reference and recursion, every repeated group (whose turns the match limit bounds),
// and in every alternative but the first. The callouts look at the budget. Between two of them the library does
// fixed items, one run over the rest of the page at the price of the rule's costliest item, and whatever the
// JIT's early fail leaves of the repeats at the rule's start, which it keeps to one run over each byte; so the
// library's own start-up optimisations and its early fail, which end at the first callout, keep their effect. A
// rule whose callouts never fire is matched a part of the page's start positions at a time, sized by what one
// start position costs, with a look at the budget between the parts.
//
// The JIT keeps extra books of the groups where a rule holds callouts; so where a rule has groups, its match is
// found by the form without them and matched again with them at the start found. Where one of the rule's items
// could cost more per run over the rest of the page than the time between two looks allows, the form with a
// callout before every item is matched in windows of the page, cut short enough; rules whose result can depend on
// the start positions tried before (\G, backtracking verbs, anchoring) are matched there from their first start,
// as one match is.

namespace {

std::atomic<RegExpBudget::Clock::time_point (*)()> g_testClock{nullptr};

std::atomic<std::size_t> g_testSliceStarts{0};
std::atomic<std::size_t> g_testReach{0};

// The bounds, in the units of RegExpShape (one byte read by the cheapest item: about a third of a nanosecond
// with the JIT): what a search does between two looks at its budget, a small part of a second; and what one run
// of an item over the rest of a page, which nothing interrupts, may cost, well within a second.
constexpr uint64_t kUnitsPerLook = uint64_t{512} << 20;
constexpr uint64_t kUnitsPerRun = uint64_t{1536} << 20;

constexpr uint32_t kCalloutsPerLook = 1024;

// A part of a page's start positions is at least this many.
constexpr std::size_t kLeastPart = 16;
// A match with callouts in windows reads at least this far from its first start.
constexpr std::size_t kLeastReach = std::size_t{4} << 10;

uint32_t CalloutsPerLook(uint64_t unitsPerCallout) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(kUnitsPerLook / std::max<uint64_t>(unitsPerCallout, 1), 1,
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

pcre2_code* CompilePattern(std::string_view pattern, uint32_t options) {
    int errorCode = 0;
    PCRE2_SIZE offset = 0;
    return CompilePattern(pattern, options, errorCode, offset);
}

bool JitCompiled(pcre2_code* code, uint32_t modes) {
    std::size_t size = 0;
    return pcre2_jit_compile(code, modes) == 0 && pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size) == 0 &&
           size > 0;
}

int ClampedOffset(PCRE2_SIZE offset) {
    return offset > static_cast<PCRE2_SIZE>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(offset);
}

uint32_t Info(const pcre2_code* code, uint32_t what) {
    uint32_t value = 0;
    pcre2_pattern_info(code, what, &value);
    return value;
}

int CountCallout(pcre2_callout_enumerate_block* block, void* data) {
    if (block->callout_number == 0 && block->callout_string == nullptr) ++*static_cast<std::size_t*>(data);
    return 0;
}

// Callouts numbered 0 without a text: those "(?C)" inserts, and the rule's own.
std::size_t PlainCallouts(const pcre2_code* code) {
    std::size_t count = 0;
    pcre2_callout_enumerate(code, &CountCallout, &count);
    return count;
}

// Whether `watched`, the rule with `added` callouts, matches what `rule` (the rule with a callout before each
// item) matches: every callout stands where it was put, none went into a comment or a class, and nothing else
// moved. With `groups` false, `watched` was compiled without the rule's numbered groups.
bool SameRule(const pcre2_code* watched, const pcre2_code* rule, std::size_t ownCallouts, std::size_t added,
              bool groups) {
    for (const uint32_t what : {PCRE2_INFO_MINLENGTH, PCRE2_INFO_NAMECOUNT, PCRE2_INFO_MAXLOOKBEHIND,
                                PCRE2_INFO_HASCRORLF, PCRE2_INFO_JCHANGED, PCRE2_INFO_MATCHEMPTY}) {
        if (Info(watched, what) != Info(rule, what)) return false;
    }
    if (groups && (Info(watched, PCRE2_INFO_CAPTURECOUNT) != Info(rule, PCRE2_INFO_CAPTURECOUNT) ||
                   Info(watched, PCRE2_INFO_BACKREFMAX) != Info(rule, PCRE2_INFO_BACKREFMAX))) {
        return false;
    }
    return PlainCallouts(watched) == ownCallouts + added;
}

// The library's own check of a UTF page, as one match from `from` makes it: the character at `from`, then the
// page from `behind` characters before it to its end. 0 for a valid page, else the library's error code.
int CheckUtf(std::string_view subject, std::size_t from, std::size_t behind) {
    const auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80; };
    if (from < subject.size() && continuation(from)) {
        return from > 0 ? PCRE2_ERROR_BADUTFOFFSET : PCRE2_ERROR_UTF8_ERR20;
    }
    std::size_t check = from;
    for (std::size_t i = behind; i > 0 && check > 0; --i) {
        --check;
        while (check > 0 && continuation(check)) --check;
    }
    // A rule that fails at once, anchored: the library checks the page and matches nothing.
    static const struct Checker {
        pcre2_code* code = CompilePattern("(?!)", PCRE2_UTF | PCRE2_ANCHORED);
        ~Checker() { pcre2_code_free(code); }
    } checker;
    if (checker.code == nullptr) throw std::bad_alloc();
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    const int rc = pcre2_match(checker.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), check, 0,
                               data, nullptr);
    pcre2_match_data_free(data);
    return rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21 ? rc : 0;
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
    if (code == RegExpRule::kTooCostly) return text::extraction::kSearchTooCostly;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget.Allowance()).count();
    return tw::FormatText(text::extraction::kSearchTimedOut, static_cast<long long>(seconds));
}

void RegExpRule::Deleters::operator()(pcre2_code* p) const { pcre2_code_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }

RegExpRule::~RegExpRule() = default;

void RegExpRule::SetSlicingForTesting(const Slicing& slicing) {
    g_testSliceStarts = slicing.starts;
    g_testReach = slicing.reach;
}

std::unique_ptr<RegExpRule> RegExpRule::Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                                std::string& errorMessage) {
    uint32_t options = PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_USE_OFFSET_LIMIT;
    if (ignoreCase) options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE offset = 0;
    // The callouts leave the rule's text as it is, so errors and their offsets are those of the rule as written.
    Code bounded(CompilePattern(pattern, options | PCRE2_AUTO_CALLOUT, errorCode, offset));
    if (!bounded) {
        // A rule that compiles only without its callouts could not be stopped: it is refused, never searched
        // unbounded.
        const Code plain(CompilePattern(pattern, options, errorCode, offset));
        PCRE2_UCHAR buffer[256];
        if (plain) {
            errorMessage = text::extraction::kRuleCannotBeBounded;
        } else {
            if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) buffer[0] = 0;
            errorMessage = reinterpret_cast<const char*>(buffer);
        }
        errorOffset = ClampedOffset(offset);
        return nullptr;
    }

    auto rule = std::make_unique<RegExpRule>(Key{});
    const std::vector<RuleItem> items = EnumerateRuleItems(bounded.get());
    RegExpShape& shape = rule->m_shape;
    shape = ShapeOfRule(pattern, ignoreCase, bounded.get(), items);
    rule->m_pattern = pattern;
    rule->m_options = options;

    // The form that finds a match: its callouts, the rule's groups where they cost nothing, and the JIT. The
    // JIT's early fail keeps the repeats at a rule's start to one run over each byte, so they need no callout;
    // the interpreter has none, nor has the JIT where a rule turns the start-up optimisations off.
    const uint32_t ruleOptions = Info(bounded.get(), PCRE2_INFO_ALLOPTIONS);
    const std::size_t ownCallouts = PlainCallouts(bounded.get());
    const bool earlyFail = (ruleOptions & (PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE)) == 0 &&
                           pattern.find("(*SKIP") == std::string_view::npos;
    const std::optional<WatchPoints> points = FindWatchPoints(pattern, items, earlyFail);
    const std::optional<WatchPoints> interpretedPoints = FindWatchPoints(pattern, items, false);
    if (interpretedPoints) {
        rule->m_watchedInterpreted = WithCallouts(pattern, interpretedPoints->at);
        rule->m_interpretedCallouts = ownCallouts + interpretedPoints->at.size();
    }
    if (points) {
        rule->m_watched = WithCallouts(pattern, points->at);
        const bool groups = Info(bounded.get(), PCRE2_INFO_CAPTURECOUNT) > 0;
        // Found without the groups where the match at the start found is the match that one search finds there:
        // not where what \G matches depends on the start offset, nor where backtracking verbs or calls of groups
        // make the library's result depend on how it came to the start.
        if (groups && !shape.startAnchor && !shape.wholeSubject && !shape.recursion) {
            Code finder(CompilePattern(rule->m_watched, options | PCRE2_NO_AUTO_CAPTURE));
            if (finder && SameRule(finder.get(), bounded.get(), ownCallouts, points->at.size(), false) &&
                JitCompiled(finder.get(), PCRE2_JIT_COMPLETE)) {
                rule->m_finder = std::move(finder);
                rule->m_finderHasGroups = false;
            }
        }
        if (!rule->m_finder) {
            Code finder(CompilePattern(rule->m_watched, options));
            if (finder && SameRule(finder.get(), bounded.get(), ownCallouts, points->at.size(), true) &&
                JitCompiled(finder.get(), PCRE2_JIT_COMPLETE)) {
                rule->m_finder = std::move(finder);
                rule->m_groupsTried = true;
            }
        }
    }
    // Without the JIT, the interpreter matches (a rule that forbids the JIT, "(*NO_JIT)", compiles without error
    // but has no JIT code).
    if (!rule->m_finder) rule->m_groupsTried = true;

    // How far a match may read from its first start: one run of its costliest item must not cost more than a run
    // may, and what lies past its last start must hold the largest unread step. Further on a page, the search
    // goes in windows; a rule whose classes leave too little for even a short window is refused, never searched
    // unbounded.
    const uint64_t itemUnits = rule->m_finder ? shape.itemUnits : shape.itemUnitsInterpreted;
    const uint64_t reach = kUnitsPerRun / itemUnits;
    const std::size_t leastReach = std::max(kLeastReach, 2 * (shape.leap + 1));
    if (reach < shape.behind + leastReach) {
        errorMessage = text::extraction::kRuleTooCostly;
        errorOffset = ClampedOffset(shape.costliestAt);
        return nullptr;
    }
    rule->m_slicing.reach = static_cast<std::size_t>(
        std::min<uint64_t>(reach - shape.behind, std::numeric_limits<std::size_t>::max() / 2));
    if (g_testReach != 0) rule->m_slicing.reach = std::max<std::size_t>(g_testReach, 2 * (shape.leap + 1) + 4);
    // The start positions matched between two looks at the budget where no callout fires.
    const uint64_t startUnits = rule->m_finder ? shape.startUnits : shape.startUnitsInterpreted;
    rule->m_slicing.starts = static_cast<std::size_t>(std::max<uint64_t>(kUnitsPerLook / startUnits, kLeastPart));
    if (g_testSliceStarts != 0) rule->m_slicing.starts = g_testSliceStarts;

    rule->m_bounded = std::move(bounded);
    rule->m_matchData.reset(pcre2_match_data_create(kMaxGroups + 1, nullptr));
    rule->m_context.reset(pcre2_match_context_create(nullptr));
    if (!rule->m_matchData || !rule->m_context) throw std::bad_alloc();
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
    const std::size_t size = subject.size();
    // The page is checked once, as one match checks it, and then matched in parts without checking again.
    uint32_t checked = 0;
    if (m_shape.utf) {
        if (const int rc = CheckUtf(subject, startOffset, m_shape.behindCharacters)) return rc;
        checked = PCRE2_NO_UTF_CHECK;
    }
    // Where one of the rule's items could read the rest of the page for longer than the time between two looks,
    // windows of the page keep each run short.
    if (size - startOffset > m_slicing.reach) {
        const int rc = MatchBounded(subject, startOffset, kUnset, budget);
        m_pairs = rc > 0 ? rc : 0;
        return rc;
    }
    // No match begins after the last place of a text that every match holds.
    std::size_t last = size;
    if (!m_shape.required.empty()) {
        last = m_shape.required.FindLast(subject, startOffset);
        if (last == kUnset) return PCRE2_ERROR_NOMATCH;
    }
    pcre2_code* finder = m_finder ? m_finder.get() : InterpretedForm();
    if (m_shape.wholeSubject && last - startOffset > m_slicing.starts) {
        // The starts tried before one may decide what it finds, so the page cannot be matched in parts: a rule
        // whose callouts might not fire for longer than the time between two looks has one before every item.
        const int rc = MatchBounded(subject, startOffset, kUnset, budget);
        m_pairs = rc > 0 ? rc : 0;
        return rc;
    }
    const std::size_t part = m_shape.wholeSubject ? size + 1 : m_slicing.starts;
    int rc = PCRE2_ERROR_NOMATCH;
    for (std::size_t start = startOffset;;) {
        const std::size_t lastStart = last - start < part ? last : start + (part - 1);
        rc = MatchWatched(finder, subject, start, lastStart, checked, budget);
        // The JIT's own stack is small; a rule that needs more is matched again by the interpreter, whose
        // backtracking memory the heap limit bounds.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            finder = InterpretedForm();
            rc = MatchWatched(finder, subject, start, lastStart, checked, budget);
        }
        if (rc != PCRE2_ERROR_NOMATCH || lastStart >= last) break;
        start = lastStart + 1;
        // A UTF page's next part begins at a character.
        while (m_shape.utf && start < size && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
        if (const int stop = budget.StopCode()) return stop;
    }
    // Matched again with the groups at the start found; the start is the same, and so is what it reads.
    if (rc > 0 && finder == m_finder.get() && !m_finderHasGroups) {
        const std::size_t start = pcre2_get_startchar(m_matchData.get());
        rc = MatchWatched(GroupsForm(), subject, start, start, checked, budget);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = MatchWatched(InterpretedForm(), subject, start, start, checked, budget);
    }
    m_pairs = rc > 0 ? rc : 0;
    return rc;
}

int RegExpRule::MatchWatched(pcre2_code* form, std::string_view subject, std::size_t from, std::size_t lastStart,
                             uint32_t options, const RegExpBudget& budget) {
    const uint64_t itemUnits = form == m_interpreted.get() ? m_shape.itemUnitsInterpreted : m_shape.itemUnits;
    const uint64_t startUnits = form == m_interpreted.get() ? m_shape.startUnitsInterpreted : m_shape.startUnits;
    BudgetWatch watch{budget, CalloutsPerLook((subject.size() - from + m_shape.behind) * itemUnits + startUnits)};
    pcre2_match_context* context = m_context.get();
    pcre2_set_callout(context, &LookAtBudget, &watch);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_offset_limit(context, lastStart >= subject.size() ? PCRE2_UNSET : lastStart);
    int rc = pcre2_match(form, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, options,
                         m_matchData.get(), context);
    pcre2_set_callout(context, nullptr, nullptr);
    if (rc == PCRE2_ERROR_CALLOUT && watch.stop != 0) rc = watch.stop;
    return rc;
}

pcre2_code* RegExpRule::GroupsForm() {
    if (!m_groupsTried) {
        m_groupsTried = true;
        Code groups(CompilePattern(m_watched, m_options));
        if (groups && JitCompiled(groups.get(), PCRE2_JIT_COMPLETE)) m_groups = std::move(groups);
    }
    if (m_groups) return m_groups.get();
    if (m_finderHasGroups && m_finder) return m_finder.get();
    return InterpretedForm();
}

pcre2_code* RegExpRule::InterpretedForm() {
    if (!m_interpreted) {
        if (!m_watchedInterpreted.empty()) {
            m_interpreted.reset(CompilePattern(m_watchedInterpreted, m_options));
            if (m_interpreted && PlainCallouts(m_interpreted.get()) != m_interpretedCallouts) m_interpreted.reset();
        }
        // Where the callouts could not be placed by the rule's items, every item has one.
        if (!m_interpreted) m_interpreted.reset(CompilePattern(m_pattern, m_options | PCRE2_AUTO_CALLOUT));
        if (!m_interpreted) throw std::bad_alloc();
    }
    return m_interpreted.get();
}

int RegExpRule::MatchBounded(std::string_view subject, std::size_t from, std::size_t lastStart,
                             const RegExpBudget& budget) {
    const std::size_t size = subject.size();
    // A UTF page, checked already, is cut between characters and its parts begin at one.
    const auto character = [&](std::size_t at, bool back) {
        while (m_shape.utf && at > from && at < size && (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80) {
            if (back) {
                --at;
            } else {
                ++at;
            }
        }
        return at;
    };
    const uint32_t checked = m_shape.utf ? PCRE2_NO_UTF_CHECK : 0;
    if (m_shape.wholeSubject) {
        if (size - from <= m_slicing.reach) return MatchWithCallouts(subject, from, lastStart, size, budget, checked);
        // The starts tried before one may decide what it finds, so the window cannot move on: a match that
        // begins in it is the answer, anything else would need more than the rule's items may read.
        const std::size_t cut = character(from + m_slicing.reach, true);
        // Starts close to the cut are left out: a step over unread bytes could miss it. The JIT of this library
        // can loop for ever where a backtracking verb skips past such a limit of a match on a cut subject.
        const int rc =
            MatchWithCallouts(subject, from, cut - (m_shape.leap + 1), cut, budget, checked | PCRE2_NO_JIT);
        return rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL ? kTooCostly : rc;
    }
    const std::size_t end = lastStart == kUnset ? size : lastStart;
    for (std::size_t start = from; start <= end;) {
        if (size - start <= m_slicing.reach) return MatchWithCallouts(subject, start, lastStart, size, budget, checked);
        const std::size_t cut = character(start + m_slicing.reach, true);
        const std::size_t last = std::min(end, start + m_slicing.reach / 2);
        const int rc = MatchWithCallouts(subject, start, last, cut, budget, checked);
        if (rc == PCRE2_ERROR_PARTIAL) {
            // The first start whose match read to the cut needs more than the rule's items may read.
            const std::size_t partial = std::clamp(PartialStart(), start, last);
            if (partial == start) return kTooCostly;
            start = partial;
            continue;
        }
        if (rc != PCRE2_ERROR_NOMATCH || last == end) return rc;
        start = character(last + 1, false);
    }
    return PCRE2_ERROR_NOMATCH;
}

int RegExpRule::MatchWithCallouts(std::string_view subject, std::size_t from, std::size_t lastStart,
                                  std::size_t cut, const RegExpBudget& budget, uint32_t options) {
    if (const int stop = budget.StopCode()) return stop;
    // The JIT is optional: without it (or when it refuses the pattern) the interpreter matches, and a rule that
    // forbids it ("(*NO_JIT)") compiles without error but has no JIT code.
    if (!m_boundedJitTried) {
        m_boundedJitTried = true;
        m_boundedJit = JitCompiled(m_bounded.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    }
    const bool partial = cut < subject.size();
    pcre2_code* code = m_bounded.get();
    if (partial && m_shape.lineStarts) {
        // On a cut page "^" at the cut after a line break matches as on the page: the library would fail it
        // there without reporting a partial match.
        if (!m_boundedAtCuts) {
            uint32_t compiled = 0;
            pcre2_pattern_info(code, PCRE2_INFO_ARGOPTIONS, &compiled);
            m_boundedAtCuts.reset(CompilePattern(m_pattern, compiled | PCRE2_ALT_CIRCUMFLEX));
            if (!m_boundedAtCuts) throw std::bad_alloc();
            JitCompiled(m_boundedAtCuts.get(), PCRE2_JIT_PARTIAL_HARD);
        }
        code = m_boundedAtCuts.get();
    }
    pcre2_match_context* context = m_context.get();
    const bool jit = m_boundedJit && (options & PCRE2_NO_JIT) == 0;
    const uint64_t itemUnits = jit ? m_shape.itemUnits : m_shape.itemUnitsInterpreted;
    const uint64_t startUnits = jit ? m_shape.startUnits : m_shape.startUnitsInterpreted;
    BudgetWatch watch{budget, CalloutsPerLook((cut - from + m_shape.behind) * itemUnits + startUnits)};
    pcre2_set_callout(context, &LookAtBudget, &watch);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_offset_limit(context, lastStart == kUnset ? PCRE2_UNSET : lastStart);
    if (partial) options |= PCRE2_PARTIAL_HARD;
    const auto run = [&](uint32_t more) {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), cut, from, options | more,
                           m_matchData.get(), context);
    };
    int rc = run(0);
    // The JIT's own stack is small; a rule that needs more is matched again by the interpreter, whose
    // backtracking memory the heap limit bounds.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
    pcre2_set_callout(context, nullptr, nullptr);
    if (rc == PCRE2_ERROR_CALLOUT && watch.stop != 0) rc = watch.stop;
    return rc;
}

std::size_t RegExpRule::PartialStart() const {
    return static_cast<std::size_t>(pcre2_get_ovector_pointer(m_matchData.get())[0]);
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
