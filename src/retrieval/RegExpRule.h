// A compiled extraction rule: PCRE2 in 8-bit mode without UTF (pages are byte strings), multi-line and
// dot-matches-newline, with limits so that a pathological rule fails instead of running away. A search is one
// plain match of the library over the page, nothing around it that could change what it finds; it runs in a
// helper process (MatchProcess), so that it ends at once when its budget runs out or it is called off, whatever
// the rule and the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/MatchProtocol.h"
#include "retrieval/RegExpBudget.h"

class RegExpRule {
public:
    // The match data holds the whole match and this many groups; a match that sets more fails.
    static constexpr int kMaxGroups = match_protocol::kMaxGroups;

    // Compiles `pattern`; on failure returns null and sets the offset and the library's message.
    static std::unique_ptr<RegExpRule> Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                               std::string& errorMessage);
    RegExpRule(const RegExpRule&) = delete;
    RegExpRule& operator=(const RegExpRule&) = delete;

    // A search that its budget ended, and one that could not be made because its helper process could not run
    // (codes outside the library's own).
    static constexpr int kTimedOut = -10001;
    static constexpr int kCancelled = -10002;
    static constexpr int kSearchFailed = -10004;

    // Matches once over `subject`: the number of pairs set (highest group set + 1), 0 when the match
    // sets more groups than kMaxGroups, or a negative library code (PCRE2_ERROR_NOMATCH = -1), or kTimedOut,
    // kCancelled or kSearchFailed. Without a budget the search has one of its own.
    int Match(std::string_view subject);
    int Match(std::string_view subject, const RegExpBudget& budget) { return MatchFrom(subject, 0, budget); }
    // The same, starting at `startOffset` of `subject`: "^" still matches only at the subject's start and
    // after line breaks, and offsets stay those of the whole subject.
    int MatchFrom(std::string_view subject, std::size_t startOffset);
    int MatchFrom(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget);

    // Reads `text` as a quotation list: matches on `text` from its start, then on the rest of it behind the
    // highest group each match set (not behind the whole match), at least one byte further so that a line that
    // matches empty cannot hold the reading in place, each rest a subject of its own, so that "^" and
    // lookbehinds see a fresh start there. `each` gets the offset of each subject in `text` and the code of
    // its match (as Match gives it, the groups' offsets then being those of that subject); it returns whether
    // to go on. The reading ends after a code that is no match, or when `each` says so, or at the end of the
    // text; true for the end of the text.
    bool MatchEach(std::string_view text, const RegExpBudget& budget,
                   const std::function<bool(std::size_t at, int rc)>& each);

    // After kSearchFailed: what kept the search from being made, as the user reads it.
    const std::string& Failure() const { return m_failure; }
    // The text of a search that its budget ended (`code` as RegExpBudget::StopCode gives it) or that could not be
    // made (kSearchFailed).
    std::string StopText(int code, const RegExpBudget& budget) const;
    // The same for an import's search through a quotation list, which names a file and a data format.
    std::string FileStopText(int code, const RegExpBudget& budget) const;

    static constexpr std::size_t kUnset = ~std::size_t{0};
    // Offsets of group `i` (0 the whole match) of the last successful match; kUnset for a group that
    // took no part. The whole match's start lies behind its end where a \K reached inside a lookahead set it
    // there, as the library gives it.
    std::size_t Start(int i) const;
    std::size_t End(int i) const;
    bool IsSet(int i) const { return Start(i) != kUnset; }
    // The text of group `i` in `subject` (the subject of the last match); empty when it took no part, or where
    // its start lies behind its end.
    std::string_view Group(std::string_view subject, int i) const;

private:
    RegExpRule(std::string_view pattern, uint32_t options) : m_pattern(pattern), m_options(options) {}

    // The searches of MatchFrom (kOnce) and of the public MatchEach (kEachLine).
    bool MatchEach(std::string_view text, std::size_t startOffset, match_protocol::Kind kind,
                   const RegExpBudget& budget, const std::function<bool(std::size_t at, int rc)>& each);

    std::string m_pattern;
    uint32_t m_options;
    int m_pairs = 0;
    std::vector<std::size_t> m_offsets;  // 2 * m_pairs
    std::string m_failure;
};

// The error text of a search that its budget ended or that could not be made (`code` as RegExpBudget::StopCode
// gives it, or RegExpRule::kSearchFailed).
std::string RegExpStopText(int code, const RegExpBudget& budget);
// The same for an import's search through a quotation list, which names a file and a data format.
std::string RegExpFileStopText(int code, const RegExpBudget& budget);
