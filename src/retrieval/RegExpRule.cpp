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
// position only. A search is therefore one match of the rule with a callout (which looks at the budget) at each
// place where the work since the last one could otherwise grow beyond a run over the page, and nowhere else
// (RuleItems): so the library's own start-up optimisations and the JIT's early fail, which end at the first
// callout, keep their effect. Between two callouts the library does fixed items, a start position's steps (which
// its match limit counts), and runs of items over the rest of the page at the price of the rule's costliest item,
// each at most once per start position or kept so by the JIT's early fail. A rule whose callouts may not fire for
// long is matched a part of the page's start positions at a time, sized by what one start position costs, with a
// look at the budget between the parts; literal texts that every match begins with or holds tell where a search
// can begin and where no match can begin any more.
//
// The JIT keeps extra books of the groups where a rule holds callouts; so where a rule's groups open at most start
// positions, its match is found by the form without them and matched again with them at the start found. Where
// one of the rule's items could cost more per run over the rest of the page than a run may, the form with a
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
constexpr uint64_t kUnitsPerLook = uint64_t{256} << 20;
constexpr uint64_t kUnitsPerRun = uint64_t{1536} << 20;
// What one start position may cost at most: the library's match limit counts every step of it, and one step does
// no more than a few items (runs apart).
constexpr uint64_t kMostStartUnits = uint64_t{RegExpRule::kMatchLimit} * 16;

constexpr uint32_t kCalloutsPerLook = 1024;

// A part of a page's start positions is at least this many; where the runs its first start enters cost more, its
// starts may cost so many times what they do, up to that bound.
constexpr std::size_t kLeastPart = 16;
constexpr uint64_t kRunsShare = 8;
constexpr uint64_t kMostPartUnits = kUnitsPerRun / 2;
// How long a rule remembers where its searches found their matches: near their start offsets (within so many
// start positions) or further on.
constexpr int kMatchesAtStart = 3;
constexpr std::size_t kNearStart = 64;
// The start positions of one look for a literal text between two readings of the budget.
constexpr std::size_t kFindSpan = std::size_t{4} << 20;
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

int CollectCallout(pcre2_callout_enumerate_block* block, void* data) {
    if (block->callout_number == 0 && block->callout_string == nullptr) {
        static_cast<std::vector<std::size_t>*>(data)->push_back(block->pattern_position);
    }
    return 0;
}

// `watched`, the rule with "(?C)" inserted before each of `points`, compiled with `options`, when every callout
// stands where it was put: a callout inserted into a class, a comment or quoted text would be none, and the rule
// another. Null where it does not compile or a callout went elsewhere.
pcre2_code* CompileWatched(const std::string& watched, const std::vector<std::size_t>& points, uint32_t options) {
    pcre2_code* code = CompilePattern(watched, options);
    if (code == nullptr) return nullptr;
    std::vector<std::size_t> found;
    pcre2_callout_enumerate(code, &CollectCallout, &found);
    std::sort(found.begin(), found.end());
    constexpr std::size_t kInserted = 4;  // "(?C)"
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::binary_search(found.begin(), found.end(), points[i] + kInserted * (i + 1))) {
            pcre2_code_free(code);
            return nullptr;
        }
    }
    return code;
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
    g_testReach = slicing.reach;
}

std::unique_ptr<RegExpRule> RegExpRule::Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                                std::string& errorMessage) {
    uint32_t options = PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_USE_OFFSET_LIMIT;
    if (ignoreCase) options |= PCRE2_CASELESS;
    auto rule = std::make_unique<RegExpRule>(Key{});
    rule->m_pattern = pattern;
    rule->m_options = options;

    // The rule's items, read from its text, or where it holds what that reading does not follow, from the
    // library's account of the rule compiled with a callout before every item.
    std::vector<RuleItem> items;
    Code everyItem;
    if (std::optional<std::vector<RuleItem>> read = ReadRuleItems(pattern)) {
        items = std::move(*read);
    } else {
        everyItem.reset(CompilePattern(pattern, options | PCRE2_AUTO_CALLOUT));
        if (everyItem) items = EnumerateRuleItems(everyItem.get());
    }

    // The form that finds a match: the rule with its callouts where the work between two could grow, for the JIT.
    // Where the rule's groups open at most start positions, it finds a match without them, and the form with them
    // matches again at the start found: a group costs the JIT more where a rule holds callouts. That needs the
    // match at that start to be the match one search finds there: not where what \G matches depends on the start
    // offset, nor where backtracking verbs or calls of groups make the library's result depend on how it came to
    // the start.
    const RegExpShape textShape = ShapeOfText(pattern);
    uint64_t mostTries = kMostTries;
    const auto watched = [&](bool forJit, bool groups) -> Code {
        const std::optional<WatchPoints> points = FindWatchPoints(pattern, items, forJit, ignoreCase, mostTries);
        if (!points) return nullptr;
        const bool withoutGroups =
            points->groupsLead && !textShape.startAnchor && !textShape.wholeSubject && !textShape.recursion;
        if (!groups && !withoutGroups) return nullptr;
        rule->m_leadWays = points->leadWays;
        rule->m_tries = points->tries;
        rule->m_leads = points->leads;
        rule->m_watched = WithCallouts(pattern, points->at);
        rule->m_watchedPoints = points->at;
        return Code(CompileWatched(rule->m_watched, points->at, options | (groups ? 0 : PCRE2_NO_AUTO_CAPTURE)));
    };
    // The JIT's early fail does nothing where a rule skips with a backtracking verb, is anchored or turns the
    // start-up optimisations off: the repeats at its start take callouts then.
    bool earlyFail = pattern.find("(*SKIP") == std::string_view::npos;
    Code finder = watched(earlyFail, false);
    rule->m_finderHasGroups = !finder;
    if (!finder) finder = watched(earlyFail, true);
    if (finder && earlyFail &&
        (Info(finder.get(), PCRE2_INFO_ALLOPTIONS) & (PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE)) != 0) {
        earlyFail = false;
        finder = watched(false, rule->m_finderHasGroups);
    }
    // Where entering a run of the rule's costliest item again so often would leave too little of a page between two
    // looks at the budget, every run that may be entered again has a callout of its own.
    if (finder && rule->m_tries > 1) {
        const RegExpShape costs = ShapeOfRule(pattern, ignoreCase, finder.get(), items, rule->m_leads);
        if (kUnitsPerRun / (costs.itemUnitsInterpreted * rule->m_tries) < costs.behind + kLeastReach) {
            mostTries = 1;
            finder = watched(earlyFail, rule->m_finderHasGroups);
        }
    }
    if (!finder) {
        // A rule that does not compile says why, as written. One whose callouts could not be placed by its items
        // is searched with a callout before every item; one that compiles only without its callouts could not be
        // stopped: it is refused, never searched unbounded.
        int errorCode = 0;
        PCRE2_SIZE offset = 0;
        const Code plain(CompilePattern(pattern, options, errorCode, offset));
        if (!plain) {
            PCRE2_UCHAR buffer[256];
            if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) buffer[0] = 0;
            errorMessage = reinterpret_cast<const char*>(buffer);
            errorOffset = ClampedOffset(offset);
            return nullptr;
        }
        if (!everyItem) everyItem.reset(CompilePattern(pattern, options | PCRE2_AUTO_CALLOUT, errorCode, offset));
        if (!everyItem) {
            errorMessage = text::extraction::kRuleCannotBeBounded;
            errorOffset = ClampedOffset(offset);
            return nullptr;
        }
        finder = std::move(everyItem);
        rule->m_finderHasGroups = true;
        rule->m_watched.clear();
        rule->m_watchedPoints.clear();
    }
    RegExpShape& shape = rule->m_shape;
    shape = ShapeOfRule(pattern, ignoreCase, finder.get(), items, rule->m_leads);
    shape.startUnits = std::min(shape.startUnits * rule->m_leadWays, kMostStartUnits);
    shape.startUnitsInterpreted = std::min(shape.startUnitsInterpreted * rule->m_leadWays, kMostStartUnits);
    shape.leadRuns *= rule->m_leadWays;
    if (const std::optional<WatchPoints> points = FindWatchPoints(pattern, items, false, ignoreCase, mostTries)) {
        rule->m_watchedInterpreted = WithCallouts(pattern, points->at);
        rule->m_interpretedPoints = points->at;
    }
    // Without the JIT, the interpreter matches (a rule that forbids the JIT, "(*NO_JIT)", compiles without error
    // but has no JIT code), with a callout before every repeat.
    if (JitCompiled(finder.get(), PCRE2_JIT_COMPLETE)) {
        rule->m_finder = std::move(finder);
    } else {
        rule->m_finderHasGroups = true;
    }
    rule->m_groupsTried = rule->m_finderHasGroups;

    // How far a match may read from its first start: one run of its costliest item, as often as it may be entered
    // between two callouts, must not cost more than a run may, and what lies past its last start must hold the
    // largest unread step. Further on a page, the search goes in windows; a rule whose classes leave too little for
    // even a short window is refused, never searched unbounded.
    const uint64_t itemUnits = rule->m_finder ? shape.itemUnits : shape.itemUnitsInterpreted;
    const uint64_t reach = kUnitsPerRun / (itemUnits * rule->m_tries);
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
    const int rc = Search(subject, startOffset, budget);
    m_pairs = rc > 0 ? rc : 0;
    return rc;
}

int RegExpRule::Search(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget) {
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
    if (size - startOffset > m_slicing.reach) return MatchBounded(subject, startOffset, kUnset, budget);

    // No match begins after the last place of a text that every match holds, nor before the first place of the
    // text every match begins with (where the start offset decides nothing). On a page of near misses every
    // place of a text's rarest byte costs a compare, so a text is looked for a span of the page at a time, with
    // the budget read between spans.
    int stop = 0;
    std::size_t last = size;
    if (!m_shape.required.empty()) {
        for (std::size_t end = size;;) {
            const std::size_t from = end - startOffset <= kFindSpan ? startOffset : end - kFindSpan;
            const std::size_t reads = std::min(size, end + m_shape.required.text.size());
            last = m_shape.required.FindLast(subject.substr(0, reads), from);
            if (last != kUnset || from == startOffset) break;
            end = from - 1;
            if ((stop = budget.StopCode()) != 0) return stop;
        }
        if (last == kUnset) return PCRE2_ERROR_NOMATCH;
    }
    std::size_t start = startOffset;
    if (!m_shape.leading.empty() && !m_shape.wholeSubject) {
        for (std::size_t from = startOffset;;) {
            const std::size_t to = last - from <= kFindSpan ? last : from + kFindSpan;
            start = m_shape.leading.Find(subject, from, to);
            if (start != kUnset || to == last) break;
            from = to + 1;
            if ((stop = budget.StopCode()) != 0) return stop;
        }
        if (start == kUnset) return PCRE2_ERROR_NOMATCH;
    }
    if (m_shape.wholeSubject && last - start > m_slicing.starts) {
        // The starts tried before one may decide what it finds, so the page cannot be matched in parts: a rule
        // whose callouts might not fire for longer than the time between two looks has one before every item.
        return MatchBounded(subject, startOffset, kUnset, budget);
    }

    pcre2_code* finder = m_finder ? m_finder.get() : InterpretedForm();
    const bool withoutGroups = finder == m_finder.get() && !m_finderHasGroups;
    const std::size_t part = m_shape.wholeSubject ? size + 1 : m_slicing.starts;
    // Where the form that finds a match has no groups and this rule's searches have found their matches at or just
    // after their start offsets, as the lines of a history each match at their start or after a line break, the
    // first starts are matched with the groups first: a match there needs no second match.
    const bool atStartFirst =
        withoutGroups && !m_shape.wholeSubject && m_matchesAtStart > 0 && start - startOffset < kNearStart;
    int rc = PCRE2_ERROR_NOMATCH;
    // The first start of a part pays every run its lead may enter over the rest of the page; the JIT's early fail
    // spares the starts after it within the same match only. A part holds enough starts that those runs stay a
    // small share of its work.
    const auto partAt = [&](const pcre2_code* form, std::size_t at) -> std::size_t {
        if (form != m_finder.get() || m_shape.leadRuns == 0 || g_testSliceStarts != 0) return part;
        const uint64_t perByte = m_shape.leadRuns * m_shape.itemUnits * kRunsShare;
        const uint64_t rest = size - at + m_shape.behind;
        const uint64_t units = rest >= kMostPartUnits / perByte ? kMostPartUnits : rest * perByte;
        return std::max<std::size_t>(part, static_cast<std::size_t>(units / m_shape.startUnits));
    };
    for (bool first = true;; first = false) {
        pcre2_code* form = first && atStartFirst ? GroupsForm() : finder;
        const std::size_t starts = first && atStartFirst ? kNearStart - (start - startOffset) : partAt(form, start);
        const std::size_t lastStart = last - start < starts ? last : start + (starts - 1);
        rc = MatchWatched(form, subject, start, lastStart, checked, budget);
        // The JIT's own stack is small; a rule that needs more is matched again by the interpreter, whose
        // backtracking memory the heap limit bounds.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            finder = form = InterpretedForm();
            rc = MatchWatched(form, subject, start, lastStart, checked, budget);
        }
        if (rc != PCRE2_ERROR_NOMATCH || lastStart >= last) {
            if (rc > 0 && form == m_finder.get() && withoutGroups) break;
            if (rc > 0 && atStartFirst && first) m_matchesAtStart = std::min(m_matchesAtStart + 1, kMatchesAtStart);
            return rc;
        }
        start = lastStart + 1;
        // A UTF page's next part begins at a character.
        while (m_shape.utf && start < size && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
        if ((stop = budget.StopCode()) != 0) return stop;
    }
    // Matched again with the groups at the start found: the match there is the same.
    start = pcre2_get_startchar(m_matchData.get());
    m_matchesAtStart = start - startOffset < kNearStart ? std::min(m_matchesAtStart + 1, kMatchesAtStart)
                                                        : std::max(m_matchesAtStart - 1, -kMatchesAtStart);
    rc = MatchWatched(GroupsForm(), subject, start, start, checked, budget);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = MatchWatched(InterpretedForm(), subject, start, start, checked, budget);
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
        Code groups(CompileWatched(m_watched, m_watchedPoints, m_options));
        if (groups && JitCompiled(groups.get(), PCRE2_JIT_COMPLETE)) m_groups = std::move(groups);
    }
    if (m_groups) return m_groups.get();
    if (m_finderHasGroups && m_finder) return m_finder.get();
    return InterpretedForm();
}

pcre2_code* RegExpRule::InterpretedForm() {
    if (!m_interpreted) {
        if (!m_watchedInterpreted.empty()) {
            m_interpreted.reset(CompileWatched(m_watchedInterpreted, m_interpretedPoints, m_options));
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
        m_bounded.reset(CompilePattern(m_pattern, m_options | PCRE2_AUTO_CALLOUT));
        // A rule too large for a callout before each of its items cannot be searched in windows.
        if (!m_bounded) return kTooCostly;
        m_boundedJit = JitCompiled(m_bounded.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    }
    if (!m_bounded) return kTooCostly;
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
