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

// How a search stays within its budget at the speed of the library's own search.
//
// One match of the library over a page cannot be stopped from outside, and its match limit counts steps per
// start position only, where one step may read the rest of the page. So a search goes through the page in
// slices of start positions. Each slice is one match of the rule as written (JIT, no callouts) on the page cut
// a little past the slice's last start, with hard partial matching, so no path reads past the cut and one that
// would is reported as partial, and with a small limit of steps per start. What one slice costs is then at most
// the starts up to its cut x their steps x what one step reads (up to the cut, at what the rule's costliest item
// pays per character), and the slices are sized so that this stays a small part of a second; the budget is read
// between slices. A slice that finds no match without touching the cut settles its starts, a complete match is the
// answer, and only a slice that runs out of steps or touches the cut is matched again in the form with a
// callout before every item, which reads the budget between any two steps.
//
// Between two callouts the library does at most one item, which reads at most the subject once at its cost per
// character, so the callouts read the budget on every so many calls that this stays a small part of a second
// too; where even one item could cost more than that, the form with callouts is matched in windows of the page
// cut short enough. Rules whose result can depend on the start positions tried before (\G, backtracking verbs,
// anchoring, UTF) are matched with callouts from their first start, as one match is.

namespace {

std::atomic<RegExpBudget::Clock::time_point (*)()> g_testClock{nullptr};

std::atomic<std::size_t> g_testSliceStarts{0};
std::atomic<std::size_t> g_testSliceAhead{0};
std::atomic<uint32_t> g_testSliceSteps{0};
std::atomic<std::size_t> g_testReach{0};

// The bounds, in the units of RegExpShape (one byte read by the cheapest item: about a third of a nanosecond
// with the JIT, under one without it): at most between two readings of the budget by the callouts, what one
// item alone may cost, and at most one slice without callouts. Each is a small part of a second.
constexpr uint64_t kUnitsPerLook = uint64_t{64} << 20;
constexpr uint64_t kUnitsPerItem = uint64_t{256} << 20;
constexpr uint64_t kUnitsPerSlice = uint64_t{192} << 20;

constexpr uint32_t kCalloutsPerLook = 1024;

// Slices: their start positions, and as many bytes past the last start before the cut (both halved for costly
// rules down to the least), and the fewest steps per start worth a slice (the rules the configuration wizard
// builds take up to about 200 at some starts of a quote page).
constexpr std::size_t kSliceStarts = 256;
constexpr std::size_t kLeastSliceStarts = 16;
constexpr uint32_t kLeastSliceSteps = 256;
// A match with callouts in windows reads at least this far from its first start.
constexpr std::size_t kLeastReach = std::size_t{4} << 10;
// The start positions of one look for a literal text between two readings of the budget.
constexpr std::size_t kFindSpan = std::size_t{4} << 20;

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

bool JitCompiled(pcre2_code* code, uint32_t modes) {
    std::size_t size = 0;
    return pcre2_jit_compile(code, modes) == 0 && pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size) == 0 &&
           size > 0;
}

int ClampedOffset(PCRE2_SIZE offset) {
    return offset > static_cast<PCRE2_SIZE>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(offset);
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

namespace {

std::string StopText(int code, const RegExpBudget& budget, const char* timedOut, const char* tooCostly) {
    if (code == RegExpRule::kCancelled) return text::extraction::kSearchCancelled;
    if (code == RegExpRule::kTooCostly) return tooCostly;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget.Allowance()).count();
    return tw::FormatText(timedOut, static_cast<long long>(seconds));
}

}  // namespace

std::string RegExpStopText(int code, const RegExpBudget& budget) {
    return StopText(code, budget, text::extraction::kSearchTimedOut, text::extraction::kSearchTooCostly);
}

std::string RegExpFileStopText(int code, const RegExpBudget& budget) {
    return StopText(code, budget, text::extraction::kFileSearchTimedOut, text::extraction::kFileSearchTooCostly);
}

void RegExpRule::Deleters::operator()(pcre2_code* p) const { pcre2_code_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
void RegExpRule::Deleters::operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }

RegExpRule::~RegExpRule() = default;

void RegExpRule::SetSlicingForTesting(const Slicing& slicing) {
    g_testSliceStarts = slicing.starts;
    g_testSliceAhead = slicing.ahead;
    g_testSliceSteps = slicing.steps;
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
    RegExpShape& shape = rule->m_shape;
    shape = ShapeOfRule(pattern, ignoreCase, bounded.get());

    // How far one match with callouts may read from its first start: its costliest item must not cost more than
    // one look at the budget allows, and what lies past its last start must hold the largest unread step. A
    // rule whose classes leave too little of that is refused, never searched unbounded.
    const uint64_t reach = kUnitsPerItem / shape.itemUnits;
    const std::size_t leastReach = std::max(kLeastReach, 2 * (shape.leap + 1));
    if (reach < shape.behind + leastReach) {
        errorMessage = text::extraction::kRuleTooCostly;
        errorOffset = ClampedOffset(shape.costliestAt);
        return nullptr;
    }
    rule->m_slicing.reach = static_cast<std::size_t>(
        std::min<uint64_t>(reach - shape.behind, std::numeric_limits<std::size_t>::max() / 2));
    if (g_testReach != 0) rule->m_slicing.reach = std::max<std::size_t>(g_testReach, 2 * (shape.leap + 1) + 4);

    // The JIT is optional: without it (or when it refuses the pattern) the interpreter matches. A rule that
    // forbids it ("(*NO_JIT)") compiles without error but has no JIT code. A slice's steps are counted as the
    // JIT counts them, so only a rule that the JIT compiled for complete and for partial matches is sliced.
    if (!shape.wholeSubject) {
        // The JIT's early-fail optimisation of this library, which follows a rule from its start, can miss a
        // match where alternatives of different lengths stand before a repeat ("(?:ab|a)b+b" finds nothing in
        // "abb"); a callout before such a rule, which does nothing without a callout function, ends that
        // optimisation as the callouts of the other form do, and leaves the start-up optimisations as they are.
        // Every other rule keeps the optimisation, which saves a tenth of the wizard's search.
        std::string text(pattern.substr(0, shape.settingsEnd));
        if (pattern.find('|') != std::string_view::npos) text += "(?C)";
        text += pattern.substr(shape.settingsEnd);
        Code plain(CompilePattern(text, options, errorCode, offset));
        // The library fails "^" at the end of a subject after a line break, where the page goes on and "^"
        // matches, without reporting a partial match: on a cut page "^" matches there as on the page.
        Code plainAtCuts(shape.lineStarts ? CompilePattern(text, options | PCRE2_ALT_CIRCUMFLEX, errorCode, offset)
                                          : nullptr);
        pcre2_code* atCuts = shape.lineStarts ? plainAtCuts.get() : plain.get();
        if (plain && atCuts && JitCompiled(plain.get(), PCRE2_JIT_COMPLETE) &&
            JitCompiled(atCuts, PCRE2_JIT_PARTIAL_HARD)) {
            // One step reads at most up to the cut at the costliest item's price, and back references besides.
            // In partial matching the JIT of this library goes on past the offset limit to starts up to the cut
            // (what it finds there is still the first match or partial match from the slice's first start), so
            // a slice may try all its starts and those ahead.
            const uint64_t perByte = shape.itemUnits + shape.referenceUnits;
            for (std::size_t starts = kSliceStarts; starts >= kLeastSliceStarts; starts /= 2) {
                const std::size_t ahead = std::max(starts, shape.leap + 1);
                const uint64_t perStep = (starts + ahead) * perByte + shape.ruleUnits;
                const uint64_t steps = kUnitsPerSlice / ((starts + ahead) * perStep);
                if (steps <= kLeastSliceSteps) continue;
                rule->m_slicing.starts = starts;
                rule->m_slicing.ahead = ahead;
                rule->m_slicing.steps = static_cast<uint32_t>(std::min<uint64_t>(steps - 1, kMatchLimit));
                break;
            }
            if (g_testSliceStarts != 0) {
                rule->m_slicing.starts = g_testSliceStarts;
                rule->m_slicing.ahead = std::max<std::size_t>(g_testSliceAhead, shape.leap + 1);
                rule->m_slicing.steps = g_testSliceSteps;
            }
            if (rule->m_slicing.starts != 0) {
                rule->m_plain = std::move(plain);
                rule->m_plainAtCuts = std::move(plainAtCuts);
            }
        }
    }

    rule->m_bounded = std::move(bounded);
    rule->m_pattern = pattern;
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
    int rc = PCRE2_ERROR_NOMATCH;
    if (!m_plain) {
        rc = MatchBounded(subject, startOffset, kUnset, budget);
    } else {
        // The library's own start-up optimisations, which hard partial matching turns off, done between the
        // slices: a slice begins where the rule's leading text stands, and none begins after the last place of
        // the text every match holds.
        const std::size_t size = subject.size();
        int stop = 0;
        // On a page of near misses every place of a text's rarest byte costs a compare, so a text is looked for
        // a span of the page at a time, with the budget read between spans.
        const auto find = [&](const LiteralText& text, std::size_t from) {
            for (;;) {
                const std::size_t last = size - from <= kFindSpan ? size : from + kFindSpan;
                const std::size_t found = text.Find(subject, from, last);
                if (found != kUnset || last == size) return found;
                from = last + 1;
                if ((stop = budget.StopCode()) != 0) return kUnset;
            }
        };
        std::size_t required = m_shape.required.empty() ? size : find(m_shape.required, startOffset);
        for (std::size_t start = startOffset;;) {
            if (!m_shape.leading.empty()) start = find(m_shape.leading, start);
            if (start == kUnset) break;
            if (required < start) required = find(m_shape.required, start);
            if (required == kUnset) break;
            const std::size_t last = size - start < m_slicing.starts ? size : start + (m_slicing.starts - 1);
            const std::size_t cut = size - last <= m_slicing.ahead ? size : last + m_slicing.ahead;
            rc = MatchSlice(subject, start, last, cut);
            // Starts before the one whose match touched the cut are settled.
            if (rc == PCRE2_ERROR_PARTIAL) {
                rc = MatchBounded(subject, std::clamp(PartialStart(), start, last), last, budget);
            } else if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
                rc = MatchBounded(subject, start, last, budget);
            }
            if (rc != PCRE2_ERROR_NOMATCH || last == size) break;
            start = last + 1;
            if ((stop = budget.StopCode()) != 0) return stop;
        }
        if (stop != 0) return stop;
    }
    m_pairs = rc > 0 ? rc : 0;
    return rc;
}

int RegExpRule::MatchSlice(std::string_view subject, std::size_t from, std::size_t lastStart, std::size_t cut) {
    pcre2_match_context* context = m_context.get();
    pcre2_set_callout(context, nullptr, nullptr);
    pcre2_set_match_limit(context, std::min(m_slicing.steps, kMatchLimit));
    pcre2_set_offset_limit(context, lastStart);
    const bool partial = cut < subject.size();
    const pcre2_code* code = partial && m_plainAtCuts ? m_plainAtCuts.get() : m_plain.get();
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), cut, from, partial ? PCRE2_PARTIAL_HARD : 0,
                       m_matchData.get(), context);
}

int RegExpRule::MatchBounded(std::string_view subject, std::size_t from, std::size_t lastStart,
                             const RegExpBudget& budget) {
    const std::size_t size = subject.size();
    if (m_shape.wholeSubject) {
        if (size - from <= m_slicing.reach) return MatchWithCallouts(subject, from, lastStart, size, budget);
        // The starts tried before one may decide what it finds, so the window cannot move on: a match that
        // begins in it is the answer, anything else would need more than the rule's items may read.
        // A UTF subject is cut between characters, and the one match would have refused the whole subject
        // for a malformed character past the cut.
        std::size_t cut = from + m_slicing.reach;
        if (m_shape.utf) {
            while (cut > from && (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80) --cut;
            if (!tw::IsValidUtf8(subject.substr(cut))) return kTooCostly;
        }
        // Starts close to the cut are left out: a step over unread bytes could miss it. The JIT of this library
        // can loop for ever where a backtracking verb skips past such a limit of a match on a cut subject.
        const int rc = MatchWithCallouts(subject, from, cut - (m_shape.leap + 1), cut, budget, PCRE2_NO_JIT);
        return rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL ? kTooCostly : rc;
    }
    const std::size_t end = lastStart == kUnset ? size : lastStart;
    for (std::size_t start = from; start <= end;) {
        if (size - start <= m_slicing.reach) return MatchWithCallouts(subject, start, lastStart, size, budget);
        const std::size_t cut = start + m_slicing.reach;
        const std::size_t last = std::min(end, start + m_slicing.reach / 2);
        const int rc = MatchWithCallouts(subject, start, last, cut, budget);
        if (rc == PCRE2_ERROR_PARTIAL) {
            // The first start whose match read to the cut needs more than the rule's items may read.
            const std::size_t partial = std::clamp(PartialStart(), start, last);
            if (partial == start) return kTooCostly;
            start = partial;
            continue;
        }
        if (rc != PCRE2_ERROR_NOMATCH || last == end) return rc;
        start = last + 1;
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
        JitCompiled(m_bounded.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    }
    const bool partial = cut < subject.size();
    pcre2_code* code = m_bounded.get();
    if (partial && m_shape.lineStarts) {
        // As on a cut page without callouts, "^" at the cut after a line break matches as on the page.
        if (!m_boundedAtCuts) {
            uint32_t compiled = 0;
            pcre2_pattern_info(code, PCRE2_INFO_ARGOPTIONS, &compiled);
            int errorCode = 0;
            PCRE2_SIZE offset = 0;
            m_boundedAtCuts.reset(CompilePattern(m_pattern, compiled | PCRE2_ALT_CIRCUMFLEX, errorCode, offset));
            if (!m_boundedAtCuts) throw std::bad_alloc();
            JitCompiled(m_boundedAtCuts.get(), PCRE2_JIT_PARTIAL_HARD);
        }
        code = m_boundedAtCuts.get();
    }
    pcre2_match_context* context = m_context.get();
    BudgetWatch watch{budget, CalloutsPerLook((cut - from + m_shape.behind) * m_shape.itemUnits + m_shape.ruleUnits)};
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
