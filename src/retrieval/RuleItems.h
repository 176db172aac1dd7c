// The items of a rule as the library sees them, and the rule with a callout at each place where a search must be
// able to look at its budget: a match can then be stopped from inside, while the library's own optimisations
// keep the pace of one plain match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pcre2_real_code_8;

// One item of a rule, where the library puts an automatic callout before it; `length` 0 marks the rule's end.
struct RuleItem {
    std::size_t at = 0;
    std::size_t length = 0;
};

// The items of `withCallouts`, the rule compiled with a callout before every item, in the order of the rule.
std::vector<RuleItem> EnumerateRuleItems(const pcre2_real_code_8* withCallouts);
// The same read from the rule's text alone, at a small part of what compiling it costs; nullopt where the text
// holds what this reading does not follow (quoted text, comments, extended mode), whose items only the library
// can tell.
std::optional<std::vector<RuleItem>> ReadRuleItems(std::string_view pattern);

// Where a rule needs a callout so that the work between two of them stays linear in the page:
//  - along each way through the rule, before the first item that may read an unbounded run (a repeat with no
//    small upper bound; where short repeats before it could give back characters one by one, before the first of
//    them, so that it fires once per start position) and before every later one, unless what came before it since
//    a callout may enter it only so often (`tries`) and it cannot give back a character the item after it could
//    take (backtracking into it then fails at once); before every back reference, recursion and extended grapheme
//    cluster, and before every group that repeats (whose turns the JIT's match limit bounds; for the interpreter,
//    whose turns build up memory instead, at the start of each turn as well);
//  - for the interpreter, where the groups of alternatives that do not repeat could together be taken in more ways
//    than a start position may cost (`ways` counts them), in every alternative but the first, after its first
//    item: backtracking into such a group then passes one whenever an alternative gets anywhere (the JIT's match
//    limit counts every alternative tried and bounds what one start position costs);
//  - for the JIT (`forJit`), none among the fixed items at the start of each alternative of the rule (groups of
//    alternatives as long as each other before the first repeat among them) nor at the first one or two repeats
//    among them: the JIT's start-up optimisations and its early fail, which keep one
//    plain match linear where a rule begins with a repeat, end at the first callout. After the second such
//    repeat, one follows at once, so that backtracking between the two passes it. The caller knows whether the
//    JIT's early fail works for the rule (not where it is anchored or turns the start-up optimisations off).
// The rule's own callouts count too. nullopt where the rule's text holds what this reading does not follow
// (quoted text); such a rule takes a callout before every item.
struct WatchPoints {
    std::vector<std::size_t> at;  // ascending positions in the rule's text, a callout before each
    uint64_t ways = 1;            // the ways its groups of alternatives may be taken between two callouts
    uint64_t tries = 1;           // the most times a run may be entered between two callouts
    // For each alternative of the rule, the part of its text (from, to) that a start position runs before the
    // first callout, and the ways the groups of alternatives there may be taken.
    std::vector<std::pair<std::size_t, std::size_t>> leads;
    uint64_t leadWays = 1;
    // Whether a capturing group opens before the literal text an alternative of the rule begins with: the group
    // then is entered at most start positions.
    bool groupsLead = false;
};
// A run may be entered again without a callout of its own, from what came before it since a callout, up to
// `mostTries` times.
inline constexpr uint64_t kMostTries = 64;
std::optional<WatchPoints> FindWatchPoints(std::string_view pattern, const std::vector<RuleItem>& items, bool forJit,
                                           bool ignoreCase, uint64_t mostTries = kMostTries);

// Where the settings at a rule's start ("(*UTF)", "(*LIMIT_MATCH=1000)") end, as far as each is one of `names`
// (a number after "=" matches a name that ends in "="); with `utf`, whether one of them turns UTF on.
std::size_t SettingsEnd(std::string_view pattern, std::span<const std::string_view> names, bool* utf = nullptr);

// Whether an option setting anywhere in the rule may turn case folding on ("(?i)", "(?mi:").
bool SetsCaseless(std::string_view pattern);

// `pattern` with "(?C)" at each of `points`.
std::string WithCallouts(std::string_view pattern, const std::vector<std::size_t>& points);
