#include "retrieval/ShapeOfRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Running one item once, apart from the bytes it reads.
constexpr uint64_t kUnitsPerRun = 4;
// The longest literal text a search looks for.
constexpr std::size_t kLongestLiteral = 32;
// What one start position may cost at most through the ways short repeats in a row divide what they read.
constexpr uint64_t kMostCombinations = uint64_t{1} << 24;
constexpr uint64_t kMostStartUnits = uint64_t{1} << 48;

// Entries an item checks per character as Unicode properties: \p, \P and \X, and with Unicode properties on,
// the escapes and POSIX classes that become property checks. Counts every such text, an escaped backslash's
// letter too: too many only shortens the slices.
std::size_t PropertyEntries(std::string_view text, bool unicode) {
    constexpr std::string_view kUnicodeEscapes = "dDsSwWbBhHvVR";
    std::size_t entries = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char next = text[i + 1];
        if (text[i] == '[' && next == ':') {
            entries += unicode ? 1 : 0;
        } else if (text[i] == '\\') {
            if (next == 'p' || next == 'P' || next == 'X' ||
                (unicode && kUnicodeEscapes.find(next) != std::string_view::npos)) {
                ++entries;
            }
        }
    }
    return entries;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where an item's repeat ends, before its lazy or possessive mark.
std::size_t RepeatEnd(std::string_view text) {
    const std::size_t end = text.size();
    if (end >= 2 && (text[end - 1] == '?' || text[end - 1] == '+') &&
        std::string_view("*+?}").find(text[end - 2]) != std::string_view::npos) {
        return end - 1;
    }
    return end;
}

// How often an item with a short repeat ("{2,5}", "?") may stand; 1 for any other.
uint64_t ShortRepeat(std::string_view text) {
    const std::size_t end = RepeatEnd(text);
    if (end < 2) return 1;
    if (text[end - 1] == '?') return 2;
    if (text[end - 1] != '}') return 1;
    const std::size_t open = text.rfind('{', end - 1);
    if (open == std::string_view::npos) return 1;
    uint64_t most = 0;
    bool digits = false;
    for (std::size_t i = open + 1; i + 1 < end; ++i) {
        if (text[i] == ',') {
            if (i + 2 == end) return 1;  // no upper bound: a run, paid for by the page it reads
            most = 0;
            digits = false;
        } else if (text[i] >= '0' && text[i] <= '9') {
            most = std::min<uint64_t>(most * 10 + static_cast<uint64_t>(text[i] - '0'), kMostCombinations);
            digits = true;
        } else {
            return 1;
        }
    }
    return digits ? std::max<uint64_t>(most, 1) : 1;
}

// Whether an item repeats with no upper bound ("*", "+", "{2,}", lazy or possessive).
bool RepeatsUnbounded(std::string_view text) {
    const std::size_t end = RepeatEnd(text);
    if (end < 2 || text[end - 2] == '\\') return false;
    if (text[end - 1] == '*' || text[end - 1] == '+') return true;
    return text[end - 1] == '}' && text[end - 2] == ',';
}

// Whether a rule may call itself or one of its groups; conservative, a quoted text counts too.
bool CallsAGroup(std::string_view pattern) {
    for (const std::string_view call : {"(?R", "(?&", "(?P>", "\\g<", "\\g'"}) {
        if (pattern.find(call) != std::string_view::npos) return true;
    }
    for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
        const char c = at + 2 < pattern.size() ? pattern[at + 2] : ')';
        if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
            const char next = at + 3 < pattern.size() ? pattern[at + 3] : ')';
            if (c != '-' || (next >= '0' && next <= '9')) return true;
        }
    }
    return false;
}

bool IsBackReference(std::string_view text) {
    if (text.starts_with("(?P=")) return true;
    if (text.size() < 2 || text[0] != '\\') return false;
    const char c = text[1];
    return (c >= '1' && c <= '9') || c == 'g' || c == 'k';
}

// The largest repeat count in the rule: "." repeated a fixed number of times may step over that many bytes
// without reading them and so without seeing the end of a cut page.
std::size_t LargestRepeat(std::string_view pattern) {
    std::size_t largest = 0;
    for (std::size_t at = pattern.find('{'); at != std::string_view::npos; at = pattern.find('{', at + 1)) {
        std::size_t count = 0;
        for (std::size_t i = at + 1; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i) {
            count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(pattern[i] - '0'), 1u << 20);
        }
        largest = std::max(largest, count);
    }
    return largest;
}

// The settings at a rule's start that leave what one start position finds independent of the starts tried
// before it (line breaks of two characters and "not empty at the start" do not).
std::size_t SafeSettingsEnd(std::string_view pattern) {
    static constexpr std::array<std::string_view, 16> kSafe = {
        "UTF",         "UCP",         "NO_JIT",       "NO_START_OPT", "NO_AUTO_POSSESS", "NO_DOTSTAR_ANCHOR",
        "NOTEMPTY",    "LF",           "CR",           "NUL",             "BSR_ANYCRLF",
        "BSR_UNICODE", "LIMIT_MATCH=", "LIMIT_DEPTH=", "LIMIT_HEAP=",     "LIMIT_RECURSION="};
    return SettingsEnd(pattern, kSafe);
}

// Whether one start position's result may depend on the start positions tried before it, or on where the search
// began: \G (the start offset), backtracking verbs, anchoring, "not empty at the start", line breaks of two
// characters. Conservative: any "(*" after the safe settings, anywhere, counts.
bool NeedsWholeSubject(std::string_view pattern, uint32_t ruleOptions) {
    if ((ruleOptions & PCRE2_ANCHORED) != 0) return true;
    if (pattern.find("\\G") != std::string_view::npos) return true;
    if (pattern.find("(*", SafeSettingsEnd(pattern)) != std::string_view::npos) return true;
    uint32_t newline = 0;
    pcre2_config(PCRE2_CONFIG_NEWLINE, &newline);
    return newline != PCRE2_NEWLINE_LF && newline != PCRE2_NEWLINE_CR && newline != PCRE2_NEWLINE_NUL;
}

// The byte an item of the rule's text stands for when it is one literal byte without a quantifier.
std::optional<char> LiteralByte(std::string_view text) {
    constexpr std::string_view kSpecial = "\\^$.[]|()?*+{}";
    if (text.size() == 1 && kSpecial.find(text[0]) == std::string_view::npos) return text[0];
    const auto isAlnum = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (text.size() == 2 && text[0] == '\\' && static_cast<unsigned char>(text[1]) < 0x80 && !isAlnum(text[1])) {
        return text[1];
    }
    return std::nullopt;
}

// "(?i)", "(?-s)" and the like set options and open no group.
bool IsOptionSetting(std::string_view text) {
    return text.size() >= 3 && text.starts_with("(?") && text.back() == ')' &&
           text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ^-", 2) == text.size() - 1;
}

// Literal texts of a rule: its leading items while each is one literal byte, and the longest run of such items
// at the top of the rule (outside every group), which every match holds at or after its start; neither when an
// alternative at the top could match otherwise. A byte with a case beyond ASCII (Unicode properties) ends a
// run. Anything the scan does not follow ends a run early or gives no text, which costs speed only.
struct LiteralRuns {
    std::string leading;
    std::string longest;
};

LiteralRuns FindLiteralRuns(std::string_view pattern, const std::vector<RuleItem>& items, std::size_t settingsEnd,
                            bool unicode) {
    // Quoted text (\Q(|\E) has items that look like parentheses and bars.
    if (pattern.find("\\Q") != std::string_view::npos) return {};
    LiteralRuns runs;
    std::string run;
    std::size_t runEnd = settingsEnd;
    bool leading = true;
    int depth = 0;
    for (const RuleItem& item : items) {
        if (item.length == 0 || item.at >= pattern.size()) continue;
        const std::string_view text = pattern.substr(item.at, item.length);
        const std::optional<char> literal = LiteralByte(text);
        if (depth == 0 && literal && !(unicode && static_cast<unsigned char>(*literal) >= 0x80)) {
            if (item.at != runEnd) {
                leading = false;
                run.clear();
            }
            run += *literal;
            runEnd = item.at + item.length;
            if (leading) runs.leading = run;
            if (run.size() > runs.longest.size()) runs.longest = run;
            continue;
        }
        leading = false;
        run.clear();
        if (text.front() == '(') {
            if (!IsOptionSetting(text)) ++depth;
        } else if (text.front() == ')') {
            if (--depth < 0) return {};
        } else if (text.front() == '|' && depth == 0) {
            return {};
        }
    }
    return depth == 0 ? runs : LiteralRuns();
}

char OtherCase(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// How common a byte is on a page, roughly: the rarest byte of a text is the one looked for.
int Commonness(char c, bool caseless) {
    if (IsLetter(c)) return caseless ? 4 : (c <= 'Z' ? 1 : 2);
    if ((c >= '0' && c <= '9') || std::string_view(".,;-&").find(c) != std::string_view::npos) return 2;
    if (std::string_view(" <>\"/=\n\r\t").find(c) != std::string_view::npos) return 3;
    return 0;
}

LiteralText MakeLiteralText(std::string text, bool caseless) {
    // Any part of such a text is one too; a short one keeps each compare at a place of its anchor cheap.
    if (text.size() > kLongestLiteral) text.resize(kLongestLiteral);
    LiteralText literal{std::move(text), caseless};
    for (std::size_t i = 1; i < literal.text.size(); ++i) {
        if (Commonness(literal.text[i], caseless) < Commonness(literal.text[literal.anchor], caseless)) {
            literal.anchor = i;
        }
    }
    return literal;
}

}  // namespace

std::size_t LiteralText::Find(std::string_view subject, std::size_t from, std::size_t last) const {
    const std::size_t size = subject.size();
    if (from > size || size - from < text.size()) return kUnset;
    last = std::min(last, size - text.size());
    if (from > last) return kUnset;
    // The anchor is looked for at the speed of memchr wherever it has one case only; each place it stands costs
    // a compare of the text, which its bounded length keeps short.
    const char first = text[anchor];
    const char second = caseless ? OtherCase(first) : first;
    const auto same = [](char a, char b) { return a == b || OtherCase(a) == b; };
    for (std::size_t at = from + anchor; at <= last + anchor; ++at) {
        if (first == second) {
            const void* found = std::memchr(subject.data() + at, first, last + anchor + 1 - at);
            if (found == nullptr) return kUnset;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - subject.data());
        } else {
            while (at <= last + anchor && subject[at] != first && subject[at] != second) ++at;
            if (at > last + anchor) return kUnset;
        }
        const std::size_t start = at - anchor;
        const bool equal =
            caseless ? std::equal(text.begin(), text.end(), subject.begin() + static_cast<std::ptrdiff_t>(start), same)
                     : std::memcmp(subject.data() + start, text.data(), text.size()) == 0;
        if (equal) return start;
    }
    return kUnset;
}

std::size_t LiteralText::FindLast(std::string_view subject, std::size_t from) const {
    const std::size_t size = subject.size();
    if (from > size || size - from < text.size()) return kUnset;
    // The anchor is looked for backwards from the page's end: a text every match holds tells, from its last
    // place on, that no match can begin.
    const char first = text[anchor];
    const char second = caseless ? OtherCase(first) : first;
    const auto same = [](char a, char b) { return a == b || OtherCase(a) == b; };
    for (std::size_t at = size - text.size() + anchor + 1; at > from + anchor;) {
        --at;
        if (first == second) {
            const void* found = memrchr(subject.data() + from + anchor, first, at + 1 - (from + anchor));
            if (found == nullptr) return kUnset;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - subject.data());
        } else if (subject[at] != first && subject[at] != second) {
            continue;
        }
        const std::size_t start = at - anchor;
        const bool equal =
            caseless ? std::equal(text.begin(), text.end(), subject.begin() + static_cast<std::ptrdiff_t>(start), same)
                     : std::memcmp(subject.data() + start, text.data(), text.size()) == 0;
        if (equal) return start;
    }
    return kUnset;
}

RegExpShape ShapeOfText(std::string_view pattern) {
    RegExpShape shape;
    shape.wholeSubject = NeedsWholeSubject(pattern, 0);
    shape.startAnchor = pattern.find("\\G") != std::string_view::npos;
    shape.recursion = CallsAGroup(pattern);
    return shape;
}

RegExpShape ShapeOfRule(std::string_view pattern, bool ignoreCase, const pcre2_real_code_8* code,
                        const std::vector<RuleItem>& items,
                        const std::vector<std::pair<std::size_t, std::size_t>>& leads) {
    RegExpShape shape;
    uint32_t ruleOptions = 0;
    uint32_t behind = 0;
    const pcre2_real_code_8* withCallouts = code;
    pcre2_pattern_info(withCallouts, PCRE2_INFO_ALLOPTIONS, &ruleOptions);
    pcre2_pattern_info(withCallouts, PCRE2_INFO_MAXLOOKBEHIND, &behind);
    shape.utf = (ruleOptions & PCRE2_UTF) != 0;
    const bool unicode = (ruleOptions & (PCRE2_UTF | PCRE2_UCP)) != 0;
    const bool caseless = ignoreCase || (ruleOptions & PCRE2_CASELESS) != 0 || SetsCaseless(pattern);
    shape.behindCharacters = behind;
    shape.behind = std::size_t{behind} * (shape.utf ? 4 : 1);
    shape.leap = LargestRepeat(pattern);
    const std::size_t settingsEnd = SafeSettingsEnd(pattern);
    for (std::size_t at = pattern.find('^'); at != std::string_view::npos; at = pattern.find('^', at + 1)) {
        if (at == 0 || pattern[at - 1] != '[') shape.lineStarts = true;
    }
    shape.wholeSubject = NeedsWholeSubject(pattern, ruleOptions);
    shape.startAnchor = pattern.find("\\G") != std::string_view::npos;
    shape.recursion = CallsAGroup(pattern);

    // What the rule's items cost per character read, from their texts, as measured: a Unicode property costs a
    // look-up and a compare, a class of code points a few compares whatever its ranges, and case folding twice
    // as much; the interpreter pays several times what the JIT pays.
    uint64_t startUnits = 0;
    uint64_t startUnitsInterpreted = 0;
    uint64_t combinations = 1;  // the ways the short repeats so far may divide what they read
    uint64_t jitWays = 1;       // those since the last run
    for (const RuleItem& item : items) {
        if (item.length == 0 || item.at >= pattern.size()) continue;
        const std::string_view text = pattern.substr(item.at, item.length);
        const std::size_t entries = PropertyEntries(text, unicode);
        uint64_t units = 1;
        uint64_t interpreted = 2;
        if (entries > 0) {
            units = 8 + 2 * uint64_t{entries};
            interpreted = 20 + 12 * uint64_t{entries};
        } else if (unicode) {
            units = 5;
            interpreted = 10;
            if (text.front() == '[') {
                units += text.size() / 32;
                interpreted += text.size() / 8;
            }
            if (caseless) {
                units *= 2;
                interpreted *= 4;
            }
        }
        if (units > shape.itemUnits) {
            shape.itemUnits = units;
            shape.costliestAt = item.at;
        }
        shape.itemUnitsInterpreted = std::max(shape.itemUnitsInterpreted, interpreted);
        if (IsBackReference(text)) shape.referenceUnits += unicode ? 1 + units : 1;
        const bool leading = std::any_of(leads.begin(), leads.end(), [&item](const auto& lead) {
            return item.at >= lead.first && item.at < lead.second;
        });
        if (!leading) continue;
        // Each way the repeats before an item divide what they read enters it once. Past a run at the start, the
        // JIT's early fail lets a start position go on only where no start before went on from there: the items
        // after it cost the starts of a part once, together, not once per way.
        const uint64_t times = ShortRepeat(text);
        startUnits = std::min(startUnits + kUnitsPerRun * units * times * jitWays, kMostStartUnits);
        startUnitsInterpreted =
            std::min(startUnitsInterpreted + kUnitsPerRun * interpreted * times * combinations, kMostStartUnits);
        combinations = std::min(combinations * times, kMostCombinations);
        jitWays = std::min(jitWays * times, kMostCombinations);
        if (RepeatsUnbounded(text)) {
            shape.leadRuns = std::min(shape.leadRuns + combinations, kMostCombinations);
            jitWays = 1;
        }
    }
    shape.startUnits = std::max<uint64_t>(startUnits, 1);
    shape.startUnitsInterpreted = std::max<uint64_t>(startUnitsInterpreted, 1);

    // The library's own start-up optimisations tell where a match may begin; a rule that turns them off is
    // searched at every start position as it asks.
    if ((ruleOptions & PCRE2_NO_START_OPTIMIZE) == 0) {
        uint32_t firstType = 0;
        uint32_t lastType = 0;
        uint32_t lastUnit = 0;
        pcre2_pattern_info(withCallouts, PCRE2_INFO_FIRSTCODETYPE, &firstType);
        pcre2_pattern_info(withCallouts, PCRE2_INFO_LASTCODETYPE, &lastType);
        pcre2_pattern_info(withCallouts, PCRE2_INFO_LASTCODEUNIT, &lastUnit);
        LiteralRuns runs = FindLiteralRuns(pattern, items, settingsEnd, unicode);
        if (runs.longest.empty() && lastType == 1 && !(unicode && lastUnit >= 0x80)) {
            runs.longest.assign(1, static_cast<char>(lastUnit));
        }
        // Leading text is matched as the rule's options say (an option set within the rule ends it); whether
        // the other text is matched without regard to case may be set anywhere in the rule ("(?i)").
        if (firstType == 1) {
            shape.leading = MakeLiteralText(std::move(runs.leading), ignoreCase || (ruleOptions & PCRE2_CASELESS) != 0);
        }
        shape.required = MakeLiteralText(std::move(runs.longest), true);
    }
    return shape;
}
