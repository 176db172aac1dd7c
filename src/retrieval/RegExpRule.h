// A compiled extraction rule: PCRE2 in 8-bit mode without UTF (pages are byte strings), multi-line and
// dot-matches-newline, with limits so that a pathological rule fails instead of running away. A search finds
// what one match over the whole page finds, also with \G or backtracking verbs, at the pace of that match, and
// ends soon after its budget runs out or is called off, whatever the rule and the page.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/ShapeOfRule.h"

// How long the regular-expression searches over a page may run, and what calls them off early. The
// library's match limit holds for one start position only, so a rule that backtracks over the rest of the
// page at every position would run for hours on a large page; a search therefore looks at the clock and the
// cancel request from inside the match and between parts of the page.
class RegExpBudget {
public:
    using Clock = std::chrono::steady_clock;
    // Far beyond what a sound rule needs on the largest page.
    static constexpr std::chrono::seconds kAllowance{10};

    // From now on for `allowance`; `cancelled`, when given, is asked as often as the clock.
    explicit RegExpBudget(std::chrono::milliseconds allowance = kAllowance, std::function<bool()> cancelled = {});

    // 0 while searches may go on, else RegExpRule::kCancelled or RegExpRule::kTimedOut.
    int StopCode() const;
    Clock::time_point Now() const;
    std::chrono::milliseconds Allowance() const { return m_allowance; }

    // Tests: the clock every budget reads (null: the steady clock).
    static void SetClockForTesting(Clock::time_point (*now)());

private:
    std::chrono::milliseconds m_allowance;
    Clock::time_point m_deadline;
    std::function<bool()> m_cancelled;
};

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

class RegExpRule {
public:
    // The match data holds the whole match and this many groups; a match that sets more fails.
    static constexpr int kMaxGroups = 19;
    // Backtracking budget of one match attempt, and the memory its backtracking may take.
    static constexpr uint32_t kMatchLimit = 10'000'000;
    static constexpr uint32_t kDepthLimit = 10'000'000;
    static constexpr uint32_t kHeapLimitKiB = 128 * 1024;

    // Compiles `pattern`; on failure returns null and sets the offset and the library's message.
    static std::unique_ptr<RegExpRule> Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                               std::string& errorMessage);
    ~RegExpRule();
    RegExpRule(const RegExpRule&) = delete;
    RegExpRule& operator=(const RegExpRule&) = delete;

    // A search that its budget ended (codes outside the library's own).
    static constexpr int kTimedOut = -10001;
    static constexpr int kCancelled = -10002;
    // A search that would have to read further from one start position than the rule's costliest items allow
    // within the time between two looks at the budget (a rule of classes with very many Unicode properties on a
    // very long page).
    static constexpr int kTooCostly = -10003;

    // Matches once over `subject`: the number of pairs set (highest group set + 1), 0 when the match
    // sets more groups than kMaxGroups, or a negative library code (PCRE2_ERROR_NOMATCH = -1), or kTimedOut,
    // kCancelled or kTooCostly. Without a budget the search has one of its own.
    int Match(std::string_view subject);
    int Match(std::string_view subject, const RegExpBudget& budget) { return MatchFrom(subject, 0, budget); }
    // The same, starting at `startOffset` of `subject`: "^" still matches only at the subject's start and
    // after line breaks, and offsets stay those of the whole subject.
    int MatchFrom(std::string_view subject, std::size_t startOffset);
    int MatchFrom(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget);

    static constexpr std::size_t kUnset = ~std::size_t{0};
    // Offsets of group `i` (0 the whole match) of the last successful match; kUnset for a group that
    // took no part.
    std::size_t Start(int i) const;
    std::size_t End(int i) const;
    bool IsSet(int i) const { return Start(i) != kUnset; }
    // The text of group `i` in `subject` (the subject of the last match); empty when it took no part.
    std::string_view Group(std::string_view subject, int i) const;

    // How a search divides a page: parts of `starts` start positions each matched on the whole page (zero: the
    // rule's own, from what one start position costs), and, where one of the rule's items could cost more than
    // the time between two looks at the budget on the rest of the page, windows of the page cut `reach` bytes past
    // their first start (zero: what the rule's costliest item allows).
    struct Slicing {
        std::size_t starts = 0;
        std::size_t reach = 0;
    };
    // Tests: the slicing of every rule compiled from now on (all zero: the rule's own).
    static void SetSlicingForTesting(const Slicing& slicing);

private:
    struct Key {};

public:
    explicit RegExpRule(Key) {}

private:
    struct Deleters {
        void operator()(pcre2_real_code_8* p) const;
        void operator()(pcre2_real_match_data_8* p) const;
        void operator()(pcre2_real_match_context_8* p) const;
    };
    using Code = std::unique_ptr<pcre2_real_code_8, Deleters>;

    // MatchFrom without setting what the groups read.
    int Search(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget);
    // The starts from `from` up to `lastStart` matched in `form` on the whole subject, with the library's match
    // `options`; the callouts look at the budget.
    int MatchWatched(pcre2_real_code_8* form, std::string_view subject, std::size_t from, std::size_t lastStart,
                     uint32_t options, const RegExpBudget& budget);
    // The form that matches with the rule's groups: with the JIT where it compiled the rule, else for the
    // interpreter (made when first needed).
    pcre2_real_code_8* GroupsForm();
    pcre2_real_code_8* InterpretedForm();
    // The starts from `from` to `lastStart` (kUnset: every start, as one match of the whole subject would
    // try them) matched with callouts, in windows where the rule's items cost too much to read the rest of the
    // subject between two looks at the budget.
    int MatchBounded(std::string_view subject, std::size_t from, std::size_t lastStart, const RegExpBudget& budget);
    // One match with callouts from `from` to `lastStart` (kUnset: no limit) on the subject cut at `cut`, with
    // the library's match `options`.
    int MatchWithCallouts(std::string_view subject, std::size_t from, std::size_t lastStart, std::size_t cut,
                          const RegExpBudget& budget, uint32_t options = 0);
    // Where a match that the library reports as partial started.
    std::size_t PartialStart() const;

    std::string m_pattern;
    uint32_t m_options = 0;
    // The rule with callouts where a search must be able to look at its budget and nowhere else, so that the
    // library's own optimisations keep the pace of one plain match (see RuleItems): the form that finds where a
    // match begins (without the rule's groups where they open at most start positions: a group costs the JIT more
    // where a rule holds callouts), and the form with them that matches again at that start, made when first
    // needed; their text and where its callouts stand; what a start position runs before a callout (the parts of
    // the text, and the ways its groups of alternatives may be taken there). And the form for the interpreter,
    // which has no early fail and takes a callout before every repeat, made when first needed.
    Code m_finder;
    bool m_finderHasGroups = true;
    std::string m_watched;
    std::vector<std::size_t> m_watchedPoints;
    std::vector<std::pair<std::size_t, std::size_t>> m_leads;
    uint64_t m_leadWays = 1;
    uint64_t m_tries = 1;  // the most times a run may be entered between two callouts
    Code m_groups;
    bool m_groupsTried = false;
    // Above zero where this rule's recent searches found their matches at or just after their start offsets.
    int m_matchesAtStart = 0;
    std::string m_watchedInterpreted;
    std::vector<std::size_t> m_interpretedPoints;
    Code m_interpreted;
    // The rule with a callout before each of its items: the budget is reachable between any two steps, in
    // windows of a page; and the same for cut subjects where "^" needs it (both made when first needed).
    Code m_bounded;
    Code m_boundedAtCuts;
    bool m_boundedJitTried = false;
    bool m_boundedJit = false;
    std::unique_ptr<pcre2_real_match_data_8, Deleters> m_matchData;
    std::unique_ptr<pcre2_real_match_context_8, Deleters> m_context;
    int m_pairs = 0;

    // What the rule's items cost and which text tells where its matches may no longer begin.
    RegExpShape m_shape;
    // The parts of the page matched between two looks at the budget, and how far one match with callouts in
    // windows may read from its first start.
    Slicing m_slicing;
};

// The error text of a search that its budget ended (`code` as RegExpBudget::StopCode gives it, or
// RegExpRule::kTooCostly).
std::string RegExpStopText(int code, const RegExpBudget& budget);
// The same for an import's search through a quotation list, which names a file and a data format.
std::string RegExpFileStopText(int code, const RegExpBudget& budget);
