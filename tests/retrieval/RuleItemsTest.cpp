#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "retrieval/RuleItems.h"

namespace {

struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};

// The items of `rule` as the library tells them (the rule compiled with a callout before every item), or nullopt
// where it does not compile.
std::optional<std::vector<RuleItem>> LibraryItems(const std::string& rule) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule.data()), rule.size(),
                      PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_AUTO_CALLOUT, &errorCode, &errorOffset, nullptr));
    if (!code) return std::nullopt;
    return EnumerateRuleItems(code.get());
}

// `rule` with its callouts where a search puts them, for the JIT or for the interpreter ("-": none placed), its
// items read from its text where that reading follows it, as a search reads them.
std::string Watched(const std::string& rule, bool forJit) {
    std::optional<std::vector<RuleItem>> items = ReadRuleItems(rule);
    if (!items) items = LibraryItems(rule);
    if (!items) return "does not compile";
    const std::optional<WatchPoints> points = FindWatchPoints(rule, *items, forJit, false);
    return points ? WithCallouts(rule, points->at) : "-";
}

// A callout stands before every repeated group and on every way through the rule before its first run that no
// early fail keeps to one run over the page, and before any later one that could be entered again and again or
// could give back what the item after it takes; for the interpreter, in every later alternative of groups that
// together could be taken in very many ways (the JIT's match limit counts every alternative tried). None stands
// among the items at a rule's start that the JIT's early fail keeps to one run over the page (past alternatives
// as long as each other too), nor in a rule's literal text that the library's start-up search finds: the search
// keeps one plain match's pace there. The JIT's early fail ends before a repeat that alternatives of unequal
// length, in bytes, may lead to, which it would skip wrongly. A run there that short repeats or alternatives
// enter again and again has one right after it where it gives back nothing the next item takes: it fires once per
// run and leaves the early fail be.
TEST(RuleItems, CalloutsStandWhereTheWorkBetweenTwoCouldGrow) {
    struct Case {
        std::string rule;
        std::string jit;
        std::string interpreted;
    };
    std::string manyWays;
    std::string manyWaysWatched;
    for (int i = 0; i < 11; ++i) {
        manyWays += "(?:a|ab)";
        manyWaysWatched += "(?:a|a(?C)b)";
    }
    const Case cases[] = {
        {"Last: ([0-9.,]+)</td>", "Last: ([0-9.,]+)</td>", "Last: ((?C)[0-9.,]+)</td>"},
        {"<td>(?:Last|Close): ([\\d.,]+)", "<td>(?:Last|Close): ((?C)[\\d.,]+)", "<td>(?:Last|Close): ((?C)[\\d.,]+)"},
        {"(\\d+).*?\\Aa", "(\\d+).*?(?C)\\Aa", "((?C)\\d+)(?C).*?\\Aa"},
        {"[a-z]+\\s*\\d+X", "[a-z]+\\s*(?C)\\d+X", "(?C)[a-z]+(?C)\\s*(?C)\\d+X"},
        {"a*a*X", "a*a*(?C)X", "(?C)a*(?C)a*X"},
        {"[<>]x[^<]*<[^>]*>[^<>]*<y", "[<>]x[^<]*<[^>]*>(?C)[^<>]*<y", "[<>]x(?C)[^<]*<[^>]*>[^<>]*<y"},
        {"([\\d.,]+)\\s*EUR", "([\\d.,]+)\\s*(?C)EUR", "((?C)[\\d.,]+)(?C)\\s*EUR"},
        {"(?:a|aa)+(?:\\d|x)", "(?C)(?:a|aa)+(?:\\d|x)", "(?C)(?:(?C)a|aa)+(?:\\d|x)"},
        {"(?:ab|a)b+b", "(?:ab|a)(?C)b+b", "(?:ab|a)(?C)b+b"},
        {"(?:ab|aa|ac)a{0,9}[^b]*b", "(?:ab|aa|ac)a{0,9}[^b]*(?C)b", "(?:ab|aa|ac)(?C)a{0,9}[^b]*b"},
        {"a{0,255}[^b]*b", "a{0,255}[^b]*(?C)b", "a{0,255}(?C)[^b]*b"},
        {"a{0,255}[a-z]*b", "a{0,255}[a-z]*b", "a{0,255}(?C)[a-z]*b"},
        {"(*UTF)(?:ab|aé)[^b]*b", "(*UTF)(?:ab|aé)(?C)[^b]*b", "(*UTF)(?:ab|aé)(?C)[^b]*b"},
        {manyWays, manyWays, manyWaysWatched},
        {"a{2,}b", "(?C)a{2,}b", "(?C)a{2,}b"},
        {"[a-z]{1,20}\\d", "[a-z]{1,20}\\d", "[a-z]{1,20}\\d"},
        {"(a)\\1+", "(a)(?C)\\1+", "(a)(?C)\\1+"},
        {"x|y+z", "x|y+z", "x|(?C)y+z"},
        {"(?=a+)b+", "(?=(?C)a+)b+", "(?=(?C)a+)b+"},
        {"a\\Qb+\\E", "-", "-"},
        {"(?x) a+ # c\nb+", "(?x) a+ # c\nb+", "(?x) (?C)a+ # c\nb+"},
        {"(*UTF)[а-я]+: (\\d+)", "(*UTF)[а-я]+: (\\d+)", "(*UTF)(?C)[а-я]+: (\\d+)"},
        {"(?:a(?R)?b)+", "(?C)(?:a(?C)(?R)?b)+", "(?C)(?:(?C)a(?C)(?R)?b)+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Watched(c.rule, true), c.jit) << c.rule;
        EXPECT_EQ(Watched(c.rule, false), c.interpreted) << c.rule;
    }
}

// A rule's items read from its text are those the library tells, so a callout put before one stands where the
// library would put it: random rules of every kind of item, but the rule's own callouts and option settings (whose
// places the library tells otherwise, to the same effect).
TEST(RuleItems, TheTextIsReadIntoTheItemsTheLibraryTells) {
    const std::vector<std::string> items = {
        "a",       "b",     "ab",      ".",        "a*",     "b+?",      "[ab]{2}", "\\G",     "^",      "$",
        "\\n",     "|",     "(a|b)",   "(a+)",     "\\1",    "(?=b)",    "(?<=a)",  "(*SKIP)", "{2}",    "*",
        "\\b",     "\\z",   "(?!a)",   "[^b]*+",   ".{3}",   "\\K",      "a{0,3}?", "(",       ")",      "(?:",
        "a{2,}",   "(?|",   "(?R)?",   "\\d",      "{",      "}",        ",",       " ",       "#",      "é",
        "(?<n>",   "\\k<n>", "[[:]",   "[[:alpha:]]", "[]a]", "\\x{41}+", "\\p{L}",  "(*atomic:", "\\.",  "[\\]a-]"};
    std::mt19937 random(11);
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string rule = random() % 5 == 0 ? "(*UTF)" : "";
        for (std::size_t n = 1 + random() % 8; n > 0; --n) rule += items[random() % items.size()];
        const std::optional<std::vector<RuleItem>> library = LibraryItems(rule);
        const std::optional<std::vector<RuleItem>> read = ReadRuleItems(rule);
        if (!library || !read) continue;
        for (const bool forJit : {true, false}) {
            const std::optional<WatchPoints> expected = FindWatchPoints(rule, *library, forJit, false);
            const std::optional<WatchPoints> found = FindWatchPoints(rule, *read, forJit, false);
            ASSERT_EQ(found.has_value(), expected.has_value()) << rule;
            if (found) {
                EXPECT_EQ(WithCallouts(rule, found->at), WithCallouts(rule, expected->at)) << rule;
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 5000) << "many random rules compile";
}

}  // namespace
