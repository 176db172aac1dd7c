// The items of a rule as the library sees them, and the rule with a callout at each place where a search must be
// able to look at its budget: a match can then be stopped from inside, while the library's own optimisations
// keep the pace of one plain match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

// One item of a rule, where the library puts an automatic callout before it; `length` 0 marks the rule's end.
struct RuleItem {
    std::size_t at = 0;
    std::size_t length = 0;
};

// The items of `withCallouts`, the rule compiled with a callout before every item, in the order of the rule.
std::vector<RuleItem> EnumerateRuleItems(const pcre2_real_code_8* withCallouts);

// Where a rule needs a callout so that the work between two of them stays linear in the page:
//  - before every item that may read an unbounded run or repeat without limit (a repeat with no small upper
//    bound, a back reference, a recursion, an extended grapheme cluster), and before every group that repeats
//    (whose turns the JIT's match limit bounds; for the interpreter, whose turns build up memory instead, at the
//    start of each turn as well);
//  - in every alternative but the first of a group that does not repeat, after its first item (backtracking
//    into the group then passes one whenever an alternative gets anywhere);
//  - for the JIT (`forJit`), none among the fixed items at the start of each alternative of the rule nor at the
//    first one or two repeats among them: the JIT's start-up optimisations and its early fail, which keep one
//    plain match linear where a rule begins with a repeat, end at the first callout. After the second such
//    repeat, one follows at once, so that backtracking between the two passes it. The caller knows whether the
//    JIT's early fail works for the rule (not where it is anchored or turns the start-up optimisations off).
// The rule's own callouts count too. nullopt where the rule's text holds what this reading does not follow
// (quoted text); such a rule takes a callout before every item.
struct WatchPoints {
    std::vector<std::size_t> at;  // ascending positions in the rule's text, a callout before each
};
std::optional<WatchPoints> FindWatchPoints(std::string_view pattern, const std::vector<RuleItem>& items, bool forJit);

// `pattern` with "(?C)" at each of `points`.
std::string WithCallouts(std::string_view pattern, const std::vector<std::size_t>& points);
