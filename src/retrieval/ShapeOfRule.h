// What a search needs to know of a rule besides what it matches: what its items cost per character they read,
// the literal texts that tell where a match may begin, and whether what one start position finds may depend on
// the start positions tried before it. Found from the rule's text and the library's account of its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    static constexpr std::size_t kUnset = ~std::size_t{0};
};

// Costs count in units of one byte read by an item that pays least per byte (about a third of a nanosecond with
// the JIT, under one without it).
struct RegExpShape {
    // What the costliest item pays per character it reads, and where it stands in the rule.
    uint64_t itemUnits = 1;
    std::size_t costliestAt = 0;
    // What running every item once costs, apart from what the items read.
    uint64_t ruleUnits = 0;
    // What the rule's back references pay together per character of the text they compare.
    uint64_t referenceUnits = 0;
    // How far one item may step over bytes without reading them ("." repeated a fixed number of times), and how
    // many bytes the rule may read behind a start position.
    std::size_t leap = 0;
    std::size_t behind = 0;
    bool utf = false;
    // Where the settings at the rule's start ("(*UCP)", "(*LIMIT_MATCH=n)"...) end.
    std::size_t settingsEnd = 0;
    // Whether the rule may hold a "^" that matches after line breaks (any "^" but the one that opens a class).
    bool lineStarts = false;
    // Whether one start position's result may depend on the starts tried before it or on where the search
    // began (\G, backtracking verbs, anchoring, UTF): such a rule is searched from its first start as one match
    // is, never in slices.
    bool wholeSubject = false;
    // The literal text every match begins with, and the longest one every match holds at or after its start
    // (empty: none known).
    LiteralText leading;
    LiteralText required;
};

// The shape of `pattern`, compiled (with the options `ignoreCase` gives) as `withCallouts`, which has a callout
// before every item.
RegExpShape ShapeOfRule(std::string_view pattern, bool ignoreCase, const pcre2_real_code_8* withCallouts);
