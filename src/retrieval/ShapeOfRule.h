// What a search needs to know of a rule besides what it matches: what its items cost per character they read and
// per start position, the literal text that tells where no match can begin any more, and whether what one start
// position finds may depend on the start positions tried before it. Found from the rule's text and the library's
// account of its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "retrieval/RuleItems.h"

struct pcre2_real_code_8;

// A literal text that every match of a rule holds, as a search looks for it in a page: with its ASCII letters in
// either case where the rule may match them so.
struct LiteralText {
    std::string text;
    bool caseless = false;
    std::size_t anchor = 0;  // the byte looked for first, the rarest on a page

    bool empty() const { return text.empty(); }
    // Where the text first begins from `from` to `last` (kUnset: nowhere).
    std::size_t Find(std::string_view subject, std::size_t from, std::size_t last = kUnset) const;
    // Where it last begins at or after `from` (kUnset: nowhere).
    std::size_t FindLast(std::string_view subject, std::size_t from) const;
    static constexpr std::size_t kUnset = ~std::size_t{0};
};

// Costs count in units of one byte read by an item that pays least per byte with the JIT (about a third of a
// nanosecond); the interpreter pays more for the same item, and its prices stand apart.
struct RegExpShape {
    // What the costliest item pays per character it reads, and where it stands in the rule.
    uint64_t itemUnits = 1;
    uint64_t itemUnitsInterpreted = 2;
    std::size_t costliestAt = 0;
    // What one start position costs at most before a callout looks at the budget, apart from the runs of its
    // repeats: every item on the way as often as the short repeats before it may divide what they read, and a
    // short repeat as often as it may repeat each time.
    uint64_t startUnits = 4;
    uint64_t startUnitsInterpreted = 8;
    // How often one start position may enter a run over the rest of the page before that callout: the first
    // start of each match pays them all, where the JIT's early fail spares the starts after it.
    uint64_t leadRuns = 0;
    // What the rule's back references pay together per character of the text they compare.
    uint64_t referenceUnits = 0;
    // How far one item may step over bytes without reading them ("." repeated a fixed number of times), and how
    // far the rule may read behind a start position (in bytes, and in characters as the library counts).
    std::size_t leap = 0;
    std::size_t behind = 0;
    std::size_t behindCharacters = 0;
    bool utf = false;
    // Whether the rule may hold a "^" that matches after line breaks (any "^" but the one that opens a class).
    bool lineStarts = false;
    // Whether one start position's result may depend on the starts tried before it or on where the search
    // began (\G, backtracking verbs, anchoring, "not empty at the start", line breaks of two characters): such a
    // rule is matched from its first start as one match is, never in parts.
    bool wholeSubject = false;
    // Whether the rule holds \G: the start offset of a match tells where it may match.
    bool startAnchor = false;
    // Whether the rule calls itself or one of its groups ("(?R)", "(?1)", "(?&name)"...).
    bool recursion = false;
    // The literal text every match begins with, and the longest one every match holds at or after its start
    // (empty: none known).
    LiteralText leading;
    LiteralText required;
};

// What the text of `pattern` alone tells: whether it holds \G, calls a group, or needs the whole subject for a
// reason its text shows.
RegExpShape ShapeOfText(std::string_view pattern);
// The shape of `pattern`, compiled (with the options `ignoreCase` gives) as `code`, and whose items are `items`;
// a start position runs the items within `leads` (parts of the text) before a callout looks at the budget.
RegExpShape ShapeOfRule(std::string_view pattern, bool ignoreCase, const pcre2_real_code_8* code,
                        const std::vector<RuleItem>& items,
                        const std::vector<std::pair<std::size_t, std::size_t>>& leads);
