#include "retrieval/RuleItems.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <functional>
#include <limits>

namespace {

// A repeat of one character with at most this many is read as a few fixed items: it cannot run over a page.
constexpr uint32_t kShortRepeat = 255;
constexpr uint32_t kUnbounded = std::numeric_limits<uint32_t>::max();
// How deep the JIT's early fail follows plain groups from the rule's start.
constexpr int kDeepestLeadingGroup = 3;
constexpr std::size_t kNoGroup = ~std::size_t{0};
// The most ways groups of alternatives may be taken without a callout among them, and the most counted.
constexpr uint64_t kMostWays = 1024;
constexpr uint64_t kCountedWays = uint64_t{1} << 40;

int CollectItem(pcre2_callout_enumerate_block* block, void* data) {
    static_cast<std::vector<RuleItem>*>(data)->push_back({block->pattern_position, block->next_item_length});
    return 0;
}

enum class Kind {
    End,
    Bar,
    Open,    // a group's opening (capturing or not, lookaround, atomic, conditional)
    Close,   // a group's closing, with the group's repeat
    Quiet,   // reads nothing or stands for itself only: option settings, verbs, the rule's own callouts
    Char,    // one character (a literal, a class, a type, a property) or an assertion of no width
    Costly,  // reads without a bound of its own: a back reference, a recursion, an extended grapheme cluster
};

struct Parsed {
    Kind kind = Kind::Costly;
    bool zeroWidth = false;
    bool capturing = false;   // Open
    bool plainGroup = false;  // Open: a group the JIT's early fail follows (not a lookaround nor a condition)
    uint32_t min = 1;         // the repeat after the item
    uint32_t max = 1;
    bool Repeats() const { return max > 1; }
};

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
    return IsDecimal(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Whitespace and comments that extended mode lets stand between an item and its repeat.
std::size_t SkipLayout(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.substr(i, 2) == "\\E") {
            i += 2;  // an \E outside a quote does nothing
        } else {
            break;
        }
    }
    return i;
}

// A number at `i`; false (and `i` unchanged) where none stands.
bool ReadNumber(std::string_view text, std::size_t& i, uint32_t& value) {
    std::size_t j = i;
    uint64_t v = 0;
    while (j < text.size() && IsDecimal(text[j])) {
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[j] - '0'), kUnbounded - 1);
        ++j;
    }
    if (j == i) return false;
    i = j;
    value = static_cast<uint32_t>(v);
    return true;
}

// The repeat at `i` (none: once), moving `i` past it and its lazy or possessive mark; with `layout`, whitespace and
// comments may stand around the repeat (extended mode).
void ReadRepeat(std::string_view text, std::size_t& i, Parsed& p, bool layout = true) {
    if (layout) i = SkipLayout(text, i);
    if (i >= text.size()) return;
    const char c = text[i];
    if (c == '*' || c == '+' || c == '?') {
        p.min = c == '+' ? 1 : 0;
        p.max = c == '?' ? 1 : kUnbounded;
        ++i;
    } else if (c == '{') {
        std::size_t j = i + 1;
        uint32_t min = 0;
        uint32_t max = 0;
        if (!ReadNumber(text, j, min)) return;  // a "{" that opens no repeat stands for itself
        max = min;
        if (j < text.size() && text[j] == ',') {
            ++j;
            if (!ReadNumber(text, j, max)) max = kUnbounded;
        }
        if (j >= text.size() || text[j] != '}') return;
        p.min = min;
        p.max = max;
        i = j + 1;
    } else {
        return;
    }
    if (layout) i = SkipLayout(text, i);
    if (i < text.size() && (text[i] == '?' || text[i] == '+')) ++i;
}

// Where a POSIX class whose mark (":", "=" or ".") stands at `mark` ends, or npos where it is none.
std::size_t PosixClassEnd(std::string_view text, std::size_t mark) {
    const char terminator = text[mark];
    for (std::size_t p = mark + 1; p + 2 <= text.size(); ++p) {
        if (text[p] == '\\' && (text[p + 1] == ']' || text[p + 1] == '\\')) {
            ++p;
        } else if ((text[p] == '[' && text[p + 1] == terminator) || text[p] == ']') {
            return std::string_view::npos;
        } else if (text[p] == terminator && text[p + 1] == ']') {
            return p + 2;
        }
    }
    return std::string_view::npos;
}

// The end of the class that opens at `i` ("[" at text[i]); npos where the reading does not follow it.
std::size_t ClassEnd(std::string_view text, std::size_t i) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '^') ++j;
    if (j < text.size() && text[j] == ']') ++j;  // a "]" first in a class is one of its characters
    while (j < text.size() && text[j] != ']') {
        if (text[j] == '\\') {
            if (j + 1 < text.size() && (text[j + 1] == 'Q' || text[j + 1] == 'E')) return std::string_view::npos;
            j += 2;
        } else if (text[j] == '[' && j + 1 < text.size() &&
                   (text[j + 1] == ':' || text[j + 1] == '=' || text[j + 1] == '.')) {
            // A POSIX class only where its closing text comes before any "]" or "[" with its mark, as the library
            // reads it; else "[" stands for itself.
            const std::size_t end = PosixClassEnd(text, j + 1);
            j = end != std::string_view::npos ? end : j + 1;
        } else {
            ++j;
        }
    }
    return j < text.size() ? j + 1 : std::string_view::npos;
}

// The end of an escape at `i` ("\" at text[i]), what it is, and whether it is a back reference or a call.
std::size_t EscapeEnd(std::string_view text, std::size_t i, Parsed& p) {
    if (i + 1 >= text.size()) return std::string_view::npos;
    const char c = text[i + 1];
    std::size_t j = i + 2;
    const auto braced = [&](std::size_t from) -> std::size_t {
        if (from < text.size() && text[from] == '{') {
            const std::size_t close = text.find('}', from);
            return close == std::string_view::npos ? std::string_view::npos : close + 1;
        }
        return from;
    };
    p.kind = Kind::Char;
    switch (c) {
    case 'Q':
    case 'E': return std::string_view::npos;
    case 'g':
    case 'k':
        p.kind = Kind::Costly;
        if (j < text.size() && (text[j] == '<' || text[j] == '\'' || text[j] == '{')) {
            const char close = text[j] == '<' ? '>' : text[j] == '{' ? '}' : '\'';
            const std::size_t end = text.find(close, j + 1);
            return end == std::string_view::npos ? end : end + 1;
        }
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        while (j < text.size() && IsDecimal(text[j])) ++j;
        return j;
    case 'X': p.kind = Kind::Costly; return j;
    case 'p':
    case 'P':
        if (j < text.size() && text[j] == '{') return braced(j);
        return j + 1;
    case 'x':
    case 'o':
    case 'N': return braced(j);
    case 'c': return j + 1;
    case 'A':
    case 'z':
    case 'Z':
    case 'b':
    case 'B':
    case 'G':
    case 'K': p.zeroWidth = true; return j;
    default: break;
    }
    if (c >= '1' && c <= '9') {
        // A back reference, or an octal character the library reads it as: counted as costly either way.
        p.kind = Kind::Costly;
        while (j < text.size() && IsDecimal(text[j])) ++j;
        return j;
    }
    if (c == '0') {
        while (j < text.size() && j < i + 4 && text[j] >= '0' && text[j] <= '7') ++j;
        return j;
    }
    // An escaped character of several bytes stands for one character.
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    return j;
}

// What the text of one item is, or nullopt where the reading does not follow it.
std::optional<Parsed> ParseItem(std::string_view text) {
    Parsed p;
    if (text.empty()) {
        p.kind = Kind::End;
        return p;
    }
    std::size_t i = 0;
    const char c = text[0];
    if (c == '|') {
        p.kind = Kind::Bar;
        return p;
    }
    if (c == ')') {
        p.kind = Kind::Close;
        i = 1;
        ReadRepeat(text, i, p);
        return SkipLayout(text, i) == text.size() ? std::optional<Parsed>(p) : std::nullopt;
    }
    if (c == '(') {
        const std::string_view rest = text.substr(1);
        if (rest.starts_with("*")) {
            // "(*atomic:", "(*pla:" and the like open groups; every other "(*...)" is a verb.
            std::size_t n = 1;
            while (n < rest.size() && IsNameChar(rest[n])) ++n;
            if (n < rest.size() && rest[n] == ':' && text.back() == ':') {
                p.kind = Kind::Open;
                const std::string_view name = rest.substr(1, n - 1);
                p.plainGroup = name == "atomic";
                return p;
            }
            p.kind = Kind::Quiet;
            return text.back() == ')' || text.find(')') != std::string_view::npos ? std::optional<Parsed>(p)
                                                                                     : std::nullopt;
        }
        if (!rest.starts_with("?")) {
            p.kind = Kind::Open;
            p.capturing = true;
            p.plainGroup = true;
            return text.size() == 1 ? std::optional<Parsed>(p) : std::nullopt;
        }
        const std::string_view q = rest.substr(1);  // after "(?"
        if (q.empty() || q.starts_with("(")) {
            p.kind = Kind::Open;  // a condition, possibly an assertion that follows as its own item
            return p;
        }
        if (q.starts_with("C")) {
            p.kind = Kind::Quiet;
            return p;
        }
        if (q.starts_with("R") || q.starts_with("&") || q.starts_with("P>") || IsDecimal(q[0]) ||
            ((q[0] == '-' || q[0] == '+') && q.size() > 1 && IsDecimal(q[1]))) {
            p.kind = Kind::Costly;
            const std::size_t close = text.find(')');
            if (close == std::string_view::npos) return std::nullopt;
            i = close + 1;
            ReadRepeat(text, i, p);
            return SkipLayout(text, i) == text.size() ? std::optional<Parsed>(p) : std::nullopt;
        }
        if (q.starts_with("P=")) {
            p.kind = Kind::Costly;
            const std::size_t close = text.find(')');
            if (close == std::string_view::npos) return std::nullopt;
            i = close + 1;
            ReadRepeat(text, i, p);
            return SkipLayout(text, i) == text.size() ? std::optional<Parsed>(p) : std::nullopt;
        }
        if (q.starts_with("<") && !q.starts_with("<=") && !q.starts_with("<!")) {
            p.kind = Kind::Open;
            p.capturing = true;
            p.plainGroup = true;
            return p;
        }
        if (q.starts_with("P<") || q.starts_with("'")) {
            p.kind = Kind::Open;
            p.capturing = true;
            p.plainGroup = true;
            return p;
        }
        if (q.starts_with("=") || q.starts_with("!") || q.starts_with("<=") || q.starts_with("<!") ||
            q.starts_with("*")) {
            p.kind = Kind::Open;
            return p;
        }
        if (q.starts_with(":") || q.starts_with(">")) {
            p.kind = Kind::Open;
            p.plainGroup = true;
            return p;
        }
        if (q.starts_with("|")) {
            p.kind = Kind::Open;
            return p;
        }
        // Option letters: "(?i)" sets them, "(?i:" opens a group with them.
        std::size_t n = 0;
        while (n < q.size() && (IsNameChar(q[n]) || q[n] == '-' || q[n] == '^')) ++n;
        if (n < q.size() && q[n] == ')') {
            p.kind = Kind::Quiet;
            return SkipLayout(text, n + 3) == text.size() ? std::optional<Parsed>(p) : std::nullopt;
        }
        if (n < q.size() && q[n] == ':' && n + 3 == text.size()) {
            p.kind = Kind::Open;
            p.plainGroup = true;
            return p;
        }
        return std::nullopt;
    }
    // One character or an assertion, then its repeat.
    p.kind = Kind::Char;
    if (c == '\\') {
        i = EscapeEnd(text, 0, p);
    } else if (c == '[') {
        i = ClassEnd(text, 0);
    } else if (c == '^' || c == '$') {
        p.zeroWidth = true;
        i = 1;
    } else {
        i = 1;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    if (i == std::string_view::npos || i > text.size()) return std::nullopt;
    ReadRepeat(text, i, p);
    if (SkipLayout(text, i) != text.size()) return std::nullopt;
    return p;
}

// Whether an item is one literal character, which the library's start-up search looks for.
bool IsLiteral(std::string_view text) {
    if (text.empty()) return false;
    const char c = text[0];
    if (c == '\\') return text.size() >= 2 && !IsNameChar(text[1]);
    return std::string_view("[.^$(|)").find(c) == std::string_view::npos;
}

bool ReadsARun(const Parsed& p) { return p.kind == Kind::Char && !p.zeroWidth && p.max > kShortRepeat; }

// A repeat that the JIT's early fail takes on: "*" or "+" (lazy or possessive too) of one character.
bool IsLeadingRepeat(const Parsed& p) {
    return p.kind == Kind::Char && !p.zeroWidth && p.max == kUnbounded && p.min <= 1;
}

struct Group {
    std::size_t open = 0;
    std::size_t close = 0;
    std::vector<std::size_t> bars;
    bool repeats = false;
};

// Where a group's alternatives begin and end: its opening, its bars and its closing.
std::vector<std::size_t> Bounds(const Group& g) {
    std::vector<std::size_t> bounds{g.open};
    bounds.insert(bounds.end(), g.bars.begin(), g.bars.end());
    bounds.push_back(g.close);
    return bounds;
}

// The settings a rule may begin with ("(*UTF)", "(*LIMIT_MATCH=1000)"), which are no items.
constexpr std::array<std::string_view, 23> kStartSettings = {
    "UTF",         "UCP",          "NO_JIT",           "NO_START_OPT", "NO_AUTO_POSSESS", "NO_DOTSTAR_ANCHOR",
    "NOTEMPTY",    "NOTEMPTY_ATSTART", "CR",           "LF",           "CRLF",            "ANYCRLF",
    "ANY",         "NUL",          "BSR_ANYCRLF",      "BSR_UNICODE",  "LIMIT_MATCH=",    "LIMIT_DEPTH=",
    "LIMIT_HEAP=", "LIMIT_RECURSION=", "UTF8",         "UTF16",        "UTF32"};

// Where the settings at the rule's start end, and whether one turns UTF on.
std::size_t StartSettingsEnd(std::string_view pattern, bool& utf) { return SettingsEnd(pattern, kStartSettings, &utf); }

// The end of the group opening, option setting, call or verb that begins with "(" at `i`; npos where this
// reading does not follow it (comments, extended mode).
std::size_t ParenthesisEnd(std::string_view pattern, std::size_t i) {
    const std::size_t size = pattern.size();
    const auto through = [&](char close, std::size_t from) {
        const std::size_t at = pattern.find(close, from);
        return at == std::string_view::npos ? at : at + 1;
    };
    if (i + 1 >= size) return i + 1;
    if (pattern[i + 1] == '*') {
        std::size_t n = i + 2;
        while (n < size && IsNameChar(pattern[n])) ++n;
        if (n < size && pattern[n] == ':') {
            const std::string_view name = pattern.substr(i + 2, n - i - 2);
            for (const std::string_view group :
                 {"atomic", "pla", "plb", "nla", "nlb", "napla", "naplb", "positive_lookahead", "positive_lookbehind",
                  "negative_lookahead", "negative_lookbehind", "non_atomic_positive_lookahead",
                  "non_atomic_positive_lookbehind", "sr", "script_run", "asr", "atomic_script_run"}) {
                if (name == group) return n + 1;
            }
        }
        return through(')', i + 2);  // a verb, with or without a name
    }
    if (pattern[i + 1] != '?') return i + 1;
    if (i + 2 >= size) return std::string_view::npos;
    const char c = pattern[i + 2];
    switch (c) {
    case '#': return std::string_view::npos;
    case ':':
    case '|':
    case '>':
    case '=':
    case '!': return i + 3;
    case '(':
        // A condition: an assertion follows as a group of its own; any other reads to its ")".
        if (i + 3 < size && (pattern[i + 3] == '?' || pattern[i + 3] == '*')) return i + 2;
        return through(')', i + 3);
    case '<':
        if (i + 3 < size && (pattern[i + 3] == '=' || pattern[i + 3] == '!')) return i + 4;
        return through('>', i + 3);
    case '\'':
        return through('\'', i + 3);
    case 'P':
        if (i + 3 < size && pattern[i + 3] == '<') return through('>', i + 4);
        return through(')', i + 3);
    case 'C': {
        // The rule's own callout: a number, or a text between delimiters that may hold ")".
        std::size_t n = i + 3;
        if (n < size && std::string_view("`'\"^%#$").find(pattern[n]) != std::string_view::npos) {
            const char delimiter = pattern[n];
            ++n;
            while (n < size && (pattern[n] != delimiter || (n + 1 < size && pattern[n + 1] == delimiter))) {
                n += pattern[n] == delimiter ? 2 : 1;
            }
            if (pattern[i + 3] == '{') return std::string_view::npos;
            return n < size ? through(')', n + 1) : std::string_view::npos;
        }
        if (n < size && pattern[n] == '{') return std::string_view::npos;
        return through(')', n);
    }
    default: break;
    }
    if (c == 'R' || c == '&' || IsDecimal(c) || c == '+' ||
        (c == '-' && i + 3 < size && IsDecimal(pattern[i + 3]))) {
        return through(')', i + 3);
    }
    // Option letters: a setting to its ")" or a group to its ":"; extended mode changes what is an item.
    std::size_t n = i + 2;
    while (n < size && (IsNameChar(pattern[n]) || pattern[n] == '-' || pattern[n] == '^')) {
        if (pattern[n] == 'x') return std::string_view::npos;
        ++n;
    }
    if (n < size && (pattern[n] == ')' || pattern[n] == ':')) return n + 1;
    return std::string_view::npos;
}

// The characters one item may match, as far as this reading can tell: code points below 256 one by one, and
// those from 256 on as ranges (or all of them but the ranges, `highAll`). Enough to see that a repeat cannot give
// back a character that the item after it could take, so that backtracking into it goes nowhere.
struct CharSet {
    std::bitset<256> low;
    std::vector<std::pair<uint32_t, uint32_t>> high;
    bool highAll = false;

    bool operator==(const CharSet&) const = default;

    void Add(uint32_t c) {
        if (c < 256) {
            low.set(c);
        } else {
            high.emplace_back(c, c);
        }
    }
    void AddRange(uint32_t from, uint32_t to) {
        for (uint32_t c = from; c <= std::min<uint32_t>(to, 255); ++c) low.set(c);
        if (to >= 256) high.emplace_back(std::max<uint32_t>(from, 256), to);
    }
    void Negate() {
        low.flip();
        highAll = !highAll;
    }
    bool AddSet(const CharSet& other) {
        // A union with a set of nearly every high code point is not followed further.
        if (highAll || other.highAll) {
            if ((highAll && !other.high.empty()) || (other.highAll && !high.empty()) || (highAll && other.highAll)) {
                return false;
            }
            high.clear();
            highAll = true;
        } else {
            high.insert(high.end(), other.high.begin(), other.high.end());
        }
        low |= other.low;
        return true;
    }
};

uint32_t FirstOf(const std::bitset<256>& bits) {
    for (uint32_t c = 0; c < 256; ++c) {
        if (bits.test(c)) return c;
    }
    return 0;
}

bool Disjoint(const CharSet& a, const CharSet& b) {
    if ((a.low & b.low).any()) return false;
    const auto overlap = [](const std::vector<std::pair<uint32_t, uint32_t>>& x,
                            const std::vector<std::pair<uint32_t, uint32_t>>& y) {
        for (const auto& r : x) {
            for (const auto& s : y) {
                if (r.first <= s.second && s.first <= r.second) return true;
            }
        }
        return false;
    };
    if (a.highAll && b.highAll) return false;
    if (a.highAll) return b.high.empty();
    if (b.highAll) return a.high.empty();
    return !overlap(a.high, b.high);
}

// How a rule reads characters: UTF, Unicode properties for \d, \w, \s and the POSIX classes, case folding.
struct Modes {
    bool utf = false;
    bool ucp = false;
    bool caseless = false;
};

// The code point of the character at `i` (UTF-8 in UTF mode), moving `i` past it.
uint32_t ReadCharacter(std::string_view text, std::size_t& i, bool utf) {
    const auto byte = static_cast<unsigned char>(text[i++]);
    if (!utf || byte < 0xC0) return byte;
    const int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    uint32_t c = byte & (0x3F >> more);
    for (int n = 0; n < more && i < text.size(); ++n) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return c;
}

// The characters of the escape at `i` ("\" at text[i]), moving `i` past it: one code point, or a set (a type);
// nullopt where this reading does not tell.
std::optional<CharSet> EscapeSet(std::string_view text, std::size_t& i, const Modes& modes) {
    if (i + 1 >= text.size()) return std::nullopt;
    const char c = text[i + 1];
    i += 2;
    CharSet set;
    const auto ascii = [&](const char* chars, bool negate) -> std::optional<CharSet> {
        if (modes.ucp) return std::nullopt;
        for (const char* p = chars; *p != 0; ++p) set.Add(static_cast<unsigned char>(*p));
        if (negate) set.Negate();
        return set;
    };
    const auto range = [&](char from, char to) {
        for (char x = from; x <= to; ++x) set.Add(static_cast<unsigned char>(x));
    };
    switch (c) {
    case 'd':
    case 'D':
        range('0', '9');
        return ascii("", c == 'D');
    case 'w':
    case 'W':
        range('0', '9');
        range('a', 'z');
        range('A', 'Z');
        return ascii("_", c == 'W');
    case 's':
    case 'S': return ascii(" \t\n\v\f\r", c == 'S');
    case 'h':
    case 'H':
    case 'v':
    case 'V':
    case 'R':
    case 'N':
    case 'X':
    case 'C':
    case 'p':
    case 'P':
    case 'g':
    case 'k':
    case 'c':
    case 'o':
    case 'E':
    case 'Q': return std::nullopt;
    case 't': set.Add('\t'); return set;
    case 'n': set.Add('\n'); return set;
    case 'r': set.Add('\r'); return set;
    case 'f': set.Add('\f'); return set;
    case 'e': set.Add(0x1B); return set;
    case 'a': set.Add(0x07); return set;
    case 'x': {
        uint32_t value = 0;
        if (i < text.size() && text[i] == '{') {
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) return std::nullopt;
            for (std::size_t j = i + 1; j < close; ++j) {
                const char h = text[j];
                const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                       : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (digit < 0 || value > 0x10FFFF) return std::nullopt;
                value = value * 16 + static_cast<uint32_t>(digit);
            }
            i = close + 1;
        } else {
            for (int n = 0; n < 2 && i < text.size(); ++n, ++i) {
                const char h = text[i];
                const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                       : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (digit < 0) break;
                value = value * 16 + static_cast<uint32_t>(digit);
            }
        }
        set.Add(value);
        return set;
    }
    default: break;
    }
    if (IsNameChar(c)) return std::nullopt;  // digits (references, octal) and letters this reading leaves
    --i;
    set.Add(ReadCharacter(text, i, modes.utf));
    return set;
}

// The characters of a class ("[" at text[0] up to its "]"); nullopt where this reading does not tell.
std::optional<CharSet> ClassSet(std::string_view text, const Modes& modes) {
    CharSet set;
    std::size_t i = 1;
    const bool negate = i < text.size() && text[i] == '^';
    if (negate) ++i;
    bool first = true;
    while (i < text.size() && (text[i] != ']' || first)) {
        first = false;
        uint32_t from = 0;
        if (text[i] == '[') {
            if (i + 1 < text.size() && text[i + 1] == ':') {
                if (modes.ucp) return std::nullopt;
                const std::size_t end = PosixClassEnd(text, i + 1);
                if (end != std::string_view::npos) {
                    std::string_view name = text.substr(i + 2, end - i - 4);
                    const bool not_ = name.starts_with('^');
                    if (not_) name.remove_prefix(1);
                    CharSet posix;
                    for (int ch = 0; ch < 128; ++ch) {
                        bool in = false;
                        if (name == "alpha") in = std::isalpha(ch) != 0;
                        else if (name == "digit") in = std::isdigit(ch) != 0;
                        else if (name == "alnum") in = std::isalnum(ch) != 0;
                        else if (name == "space") in = std::isspace(ch) != 0;
                        else if (name == "upper") in = std::isupper(ch) != 0;
                        else if (name == "lower") in = std::islower(ch) != 0;
                        else if (name == "punct") in = std::ispunct(ch) != 0;
                        else if (name == "xdigit") in = std::isxdigit(ch) != 0;
                        else if (name == "word") in = std::isalnum(ch) != 0 || ch == '_';
                        else if (name == "blank") in = ch == ' ' || ch == '\t';
                        else if (name == "cntrl") in = std::iscntrl(ch) != 0;
                        else if (name == "graph") in = std::isgraph(ch) != 0;
                        else if (name == "print") in = std::isprint(ch) != 0;
                        else if (name == "ascii") in = true;
                        else return std::nullopt;
                        if (in) posix.Add(static_cast<uint32_t>(ch));
                    }
                    if (not_) posix.Negate();
                    if (!set.AddSet(posix)) return std::nullopt;
                    i = end;
                    continue;
                }
            } else if (i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '=')) {
                if (PosixClassEnd(text, i + 1) != std::string_view::npos) return std::nullopt;
            }
            from = '[';
            ++i;
        } else if (text[i] == '\\') {
            const std::optional<CharSet> escape = EscapeSet(text, i, modes);
            if (!escape) return std::nullopt;
            const bool single = escape->low.count() + escape->high.size() == 1 && !escape->highAll &&
                                (escape->high.empty() || escape->high[0].first == escape->high[0].second);
            if (!single) {
                if (!set.AddSet(*escape)) return std::nullopt;
                continue;
            }
            from = escape->high.empty() ? FirstOf(escape->low) : escape->high[0].first;
        } else {
            from = ReadCharacter(text, i, modes.utf);
        }
        // A range runs to the next character, unless "-" stands last.
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            std::size_t j = i + 1;
            uint32_t to = 0;
            if (text[j] == '\\') {
                const std::optional<CharSet> escape = EscapeSet(text, j, modes);
                if (!escape || escape->highAll || escape->low.count() + escape->high.size() != 1) return std::nullopt;
                to = escape->high.empty() ? FirstOf(escape->low) : escape->high[0].second;
            } else if (text[j] == '[') {
                return std::nullopt;
            } else {
                to = ReadCharacter(text, j, modes.utf);
            }
            if (to < from) return std::nullopt;
            set.AddRange(from, to);
            i = j;
        } else {
            set.Add(from);
        }
    }
    if (negate) set.Negate();
    return set;
}

// The characters an item's atom may match (a literal, an escape, a class, "."), with the rule's case folding;
// nullopt where this reading does not tell.
std::optional<CharSet> AtomSet(std::string_view text, const Modes& modes) {
    if (text.empty()) return std::nullopt;
    std::optional<CharSet> set;
    if (text[0] == '[') {
        set = ClassSet(text, modes);
    } else if (text[0] == '\\') {
        std::size_t i = 0;
        set = EscapeSet(text, i, modes);
    } else if (text[0] == '.' || text[0] == '^' || text[0] == '$' || text[0] == '(' || text[0] == ')' ||
               text[0] == '|') {
        return std::nullopt;
    } else {
        std::size_t i = 0;
        set = CharSet();
        set->Add(ReadCharacter(text, i, modes.utf));
    }
    if (!set || !modes.caseless) return set;
    // The other case of ASCII letters; beyond them case folding is the library's and is not followed here.
    if (modes.utf && ((set->low >> 128).any() || !set->high.empty() || set->highAll)) return std::nullopt;
    for (int c = 'a'; c <= 'z'; ++c) {
        if (set->low.test(static_cast<std::size_t>(c)) || set->low.test(static_cast<std::size_t>(c - 32))) {
            set->low.set(static_cast<std::size_t>(c));
            set->low.set(static_cast<std::size_t>(c - 32));
        }
    }
    return set;
}

}  // namespace

std::optional<std::vector<RuleItem>> ReadRuleItems(std::string_view pattern) {
    bool utf = false;
    std::size_t at = StartSettingsEnd(pattern, utf);
    std::vector<RuleItem> items;
    items.reserve(pattern.size() / 2 + 1);
    const std::size_t size = pattern.size();
    while (at < size) {
        const std::size_t start = at;
        const char c = pattern[at];
        Parsed p;
        if (c == '(') {
            at = ParenthesisEnd(pattern, at);
            if (at == std::string_view::npos || at > size) return std::nullopt;
            // A call or a back reference by name may repeat.
            if (pattern[at - 1] == ')') ReadRepeat(pattern, at, p, false);
        } else if (c == ')') {
            ++at;
            ReadRepeat(pattern, at, p, false);
        } else if (c == '|') {
            ++at;
        } else {
            if (c == '\\') {
                if (at + 1 < size && (pattern[at + 1] == 'Q' || pattern[at + 1] == 'E')) return std::nullopt;
                at = EscapeEnd(pattern, at, p);
            } else if (c == '[') {
                at = ClassEnd(pattern, at);
            } else {
                // A "{" that opens a repeat where nothing can be repeated makes the rule fail: that the library
                // tells.
                if (c == '{') {
                    std::size_t repeat = at;
                    Parsed q;
                    ReadRepeat(pattern, repeat, q, false);
                    if (repeat != at) return std::nullopt;
                }
                ++at;
                while (utf && at < size && (static_cast<unsigned char>(pattern[at]) & 0xC0) == 0x80) ++at;
            }
            if (at == std::string_view::npos || at > size) return std::nullopt;
            ReadRepeat(pattern, at, p, false);
        }
        items.push_back({start, at - start});
    }
    items.push_back({size, 0});
    return items;
}

std::vector<RuleItem> EnumerateRuleItems(const pcre2_code* withCallouts) {
    std::vector<RuleItem> items;
    pcre2_callout_enumerate(withCallouts, &CollectItem, &items);
    std::stable_sort(items.begin(), items.end(), [](const RuleItem& a, const RuleItem& b) { return a.at < b.at; });
    return items;
}

std::size_t SettingsEnd(std::string_view pattern, std::span<const std::string_view> names, bool* utf) {
    std::size_t at = 0;
    while (pattern.substr(at, 2) == "(*") {
        const std::size_t close = pattern.find(')', at);
        if (close == std::string_view::npos) break;
        std::string_view name = pattern.substr(at + 2, close - at - 2);
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            if (name.find_first_not_of("0123456789", equals + 1) != std::string_view::npos) break;
            name = name.substr(0, equals + 1);
        }
        if (std::find(names.begin(), names.end(), name) == names.end()) break;
        if (utf && name.starts_with("UTF")) *utf = true;
        at = close + 1;
    }
    return at;
}

bool SetsCaseless(std::string_view pattern) {
    for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
        for (std::size_t i = at + 2; i < pattern.size() && pattern[i] != ')' && pattern[i] != ':' && pattern[i] != '-';
             ++i) {
            if (pattern[i] == 'i') return true;
            if (!IsNameChar(pattern[i]) && pattern[i] != '^') break;
        }
    }
    return false;
}

std::optional<WatchPoints> FindWatchPoints(std::string_view pattern, const std::vector<RuleItem>& allItems,
                                           bool forJit, bool ignoreCase, uint64_t mostTries) {
    const uint64_t kMostTries = std::max<uint64_t>(mostTries, 1);
    Modes modes;
    StartSettingsEnd(pattern, modes.utf);
    modes.ucp = pattern.find("(*UCP)") != std::string_view::npos;
    modes.caseless = ignoreCase || SetsCaseless(pattern);
    // Quoted text has items that look like parentheses and bars, and a callout cannot stand inside it.
    if (pattern.find("\\Q") != std::string_view::npos) return std::nullopt;
    std::vector<RuleItem> items;
    std::vector<Parsed> parsed;
    for (const RuleItem& item : allItems) {
        if (item.at > pattern.size() || item.length > pattern.size() - item.at) return std::nullopt;
        if (!items.empty() && items.back().at == item.at) continue;  // the rule's own callout before an item
        const std::optional<Parsed> p = ParseItem(pattern.substr(item.at, item.length));
        if (!p) return std::nullopt;
        items.push_back(item);
        parsed.push_back(*p);
    }
    // The groups, each with its bars and whether it repeats; top-level bars apart.
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf(items.size(), 0);  // the group an Open or Close item belongs to
    std::vector<std::size_t> open;
    std::vector<std::size_t> topBars;
    bool references = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        switch (parsed[i].kind) {
        case Kind::Open:
            groupOf[i] = groups.size();
            open.push_back(groups.size());
            groups.push_back({i, 0, {}, false});
            break;
        case Kind::Close:
            if (open.empty()) return std::nullopt;
            groupOf[i] = open.back();
            groups[open.back()].close = i;
            groups[open.back()].repeats = parsed[i].Repeats();
            open.pop_back();
            break;
        case Kind::Bar: (open.empty() ? topBars : groups[open.back()].bars).push_back(i); break;
        case Kind::Costly: references = true; break;
        default: break;
        }
    }
    if (!open.empty() || items.empty()) return std::nullopt;
    // A condition refers to a group too, and a named reference may stand where this reading sees none.
    if (pattern.find("(?(") != std::string_view::npos) references = true;

    WatchPoints points;
    std::vector<bool> leading(items.size(), false);
    // The start of each alternative of the rule.
    std::vector<std::size_t> starts{0};
    for (const std::size_t bar : topBars) starts.push_back(bar + 1);
    for (const std::size_t start : starts) {
        for (std::size_t i = start; i < items.size() && parsed[i].kind != Kind::Bar; ++i) {
            if (parsed[i].kind == Kind::Open && parsed[i].capturing) {
                points.groupsLead = true;
                break;
            }
            if (parsed[i].kind == Kind::Char && IsLiteral(pattern.substr(items[i].at, items[i].length))) break;
        }
    }
    // Whether a repeat cannot give back a character that the item after it could take, but to the few optional
    // characters between: backtracking into it then fails at once but for as many tries, and it costs about one
    // run per entry.
    std::vector<std::size_t> groupOfBar(items.size(), kNoGroup);
    for (std::size_t n = 0; n < groups.size(); ++n) {
        for (const std::size_t bar : groups[n].bars) groupOfBar[bar] = n;
    }
    // Each item's set of characters is read once, as every way through the rule asks for it again.
    std::vector<std::optional<std::optional<CharSet>>> atomSets(items.size());
    const auto atomSet = [&](std::size_t i) -> const std::optional<CharSet>& {
        if (!atomSets[i]) atomSets[i] = AtomSet(pattern.substr(items[i].at, items[i].length), modes);
        return *atomSets[i];
    };
    const auto selfContainedItem = [&](std::size_t i) {
        const std::optional<CharSet>& mine = atomSet(i);
        if (!mine) return false;
        // The item that comes next on every way: into a plain group, out of one, past the rest of an alternative.
        for (std::size_t n = i + 1; n < items.size(); ++n) {
            const Parsed& next = parsed[n];
            switch (next.kind) {
            case Kind::End: return true;
            case Kind::Open: {
                const Group& g = groups[groupOf[n]];
                if (!next.plainGroup || g.repeats || !g.bars.empty()) return false;
                continue;
            }
            case Kind::Close:
                if (next.min != 1 || next.max != 1) return false;
                continue;
            case Kind::Bar:
                if (groupOfBar[n] == kNoGroup) return true;  // the rule's match ends with this alternative
                n = groups[groupOfBar[n]].close - 1;
                continue;
            case Kind::Char: {
                if (next.zeroWidth) return false;
                if (next.min == 0 && next.max == 1) continue;  // takes one given back character at most
                if (next.min == 0) return false;
                const std::optional<CharSet>& theirs = atomSet(n);
                return theirs && Disjoint(*mine, *theirs);
            }
            default: return false;
            }
        }
        return false;
    };
    std::vector<int8_t> contains(items.size(), -1);
    const auto selfContained = [&](std::size_t i) {
        if (contains[i] < 0) contains[i] = selfContainedItem(i) ? 1 : 0;
        return contains[i] == 1;
    };
    // How many alternatives of a group may match the same text, as far as their first characters tell: where they
    // begin with characters no other begins with, backtracking into the group tries no other that gets anywhere.
    const auto alternativesAlike = [&](const Group& g) -> uint64_t {
        // Alternatives that begin alike (month names by their first letters) are compared once.
        std::vector<std::pair<const CharSet*, uint64_t>> firsts;
        uint64_t unknown = 0;  // alternatives whose first characters are not known: alike to every other
        const std::vector<std::size_t> bounds = Bounds(g);
        for (std::size_t n = 0; n + 1 < bounds.size(); ++n) {
            const std::size_t start = bounds[n] + 1;
            const Parsed& p = parsed[start];
            const std::optional<CharSet>* set =
                p.kind == Kind::Char && !p.zeroWidth && p.min >= 1 ? &atomSet(start) : nullptr;
            if (!set || !*set) {
                ++unknown;
                continue;
            }
            const auto same = std::find_if(firsts.begin(), firsts.end(),
                                           [&](const auto& first) { return *first.first == **set; });
            if (same != firsts.end()) {
                ++same->second;
            } else {
                firsts.emplace_back(&**set, 1);
            }
        }
        uint64_t most = unknown > 0 ? bounds.size() - 1 : 1;
        for (const auto& [set, count] : firsts) {
            uint64_t alike = unknown;
            for (const auto& [other, otherCount] : firsts) {
                if (!Disjoint(*set, *other)) alike += otherCount;
            }
            most = std::max(most, alike);
        }
        return most;
    };
    std::vector<uint64_t> alike(groups.size(), 1);
    for (std::size_t n = 0; n < groups.size(); ++n) {
        if (!groups[n].bars.empty()) alike[n] = alternativesAlike(groups[n]);
    }
    std::vector<bool> calloutBefore(items.size() + 1, false);
    const auto add = [&](std::size_t i) {
        points.at.push_back(i < items.size() ? items[i].at : pattern.size());
        calloutBefore[std::min(i, items.size())] = true;
    };

    // What the JIT's early fail keeps to one run over the page at the start of each alternative of the rule: fixed
    // items, plain groups and up to two repeats. It goes on through a group of alternatives before the first repeat
    // where every alternative is as long as the others, in fixed characters of one byte each: the library's early
    // fail takes for granted that a start position enters a repeat after the ones before it, and one shorter
    // alternative tried after a longer one would enter it before (and miss what it should find there).
    const auto alternativesAsLong = [&](const Group& g) {
        std::optional<std::size_t> length;
        std::size_t sum = 0;
        for (std::size_t n = g.open + 1; n <= g.close; ++n) {
            if (n == g.close || parsed[n].kind == Kind::Bar) {
                if (length && *length != sum) return false;
                length = sum;
                sum = 0;
                continue;
            }
            const Parsed& item = parsed[n];
            const bool fixed = item.kind == Kind::Char && item.min == item.max;
            if (!fixed || pattern.substr(items[n].at, 2) == "\\R") return false;
            if (!item.zeroWidth) sum += item.min;
        }
        return true;
    };
    if (forJit) {
        for (const std::size_t start : starts) {
            int depth = 0;
            int repeats = 0;
            std::size_t firstRepeat = 0;
            bool entered = false;  // whether what came before may enter what comes now more than once
            for (std::size_t i = start; i < items.size(); ++i) {
                const Parsed& p = parsed[i];
                bool goesOn = false;
                if (p.kind == Kind::Char) {
                    if (IsLeadingRepeat(p)) {
                        goesOn = true;
                        if (++repeats == 1) firstRepeat = i;
                    } else {
                        goesOn = !ReadsARun(p);
                    }
                } else if (p.kind == Kind::Open) {
                    const Group& g = groups[groupOf[i]];
                    goesOn = p.plainGroup && !g.repeats && parsed[g.close].max == 1 && parsed[g.close].min == 1 &&
                             depth < kDeepestLeadingGroup && !(p.capturing && references);
                    if (goesOn && !g.bars.empty()) {
                        if (repeats > 0 || modes.utf || !alternativesAsLong(g)) break;
                        std::fill(leading.begin() + static_cast<std::ptrdiff_t>(i),
                                  leading.begin() + static_cast<std::ptrdiff_t>(g.close), true);
                        i = g.close;
                        goesOn = true;
                    } else if (goesOn) {
                        ++depth;
                    }
                } else if (p.kind == Kind::Close) {
                    goesOn = depth > 0;
                    if (goesOn) --depth;
                } else if (p.kind == Kind::Quiet) {
                    // Option settings go on; verbs and the rule's own callouts end the early fail.
                    const std::string_view text = pattern.substr(items[i].at, items[i].length);
                    goesOn = text.starts_with("(?") && !text.starts_with("(?C");
                }
                if (!goesOn) break;
                leading[i] = true;
                if (p.kind == Kind::Char && p.max > p.min && !IsLeadingRepeat(p)) entered = true;
                if (p.kind == Kind::Open && !groups[groupOf[i]].bars.empty()) entered = true;
                if (repeats == 1 && i == firstRepeat && entered && selfContained(i)) {
                    // A run that short repeats or alternatives before it enter again and again reads the rest of
                    // the page each time before the early fail spares the starts after: a callout after it, which
                    // fires once per run and leaves the early fail as it is, looks at the budget between them.
                    add(i + 1);
                    break;
                }
                if (repeats == 2) {
                    // Backtracking between two repeats passes this callout whenever it gets past the second, unless
                    // the first can give back nothing the second could take.
                    if (!selfContained(firstRepeat)) add(i + 1);
                    break;
                }
            }
        }
    }

    // Along each way through the rule: a callout before the first run that no early fail keeps to one run over
    // the page, or where a short repeat before it could give back characters one by one, before that repeat, so
    // that it fires once per start position that gets there; and before every later run unless the runs and
    // groups before it on the way can each be taken in a few ways only and it gives back nothing the item after
    // it could take. Before a repeated group, a recursion, a back reference, as everything after them may be
    // entered again and again.
    constexpr std::size_t kNowhere = ~std::size_t{0};
    struct Way {
        bool watched = false;         // a callout on the way fires before what comes now
        bool many = false;            // what came before on the way may enter what comes now again and again
        std::size_t ways = kNowhere;  // the first short repeat on the way since its last callout
        uint64_t tries = 1;           // how often what came before since then may enter what comes now
    };
    const auto passed = [](Way& way) {
        way.watched = true;
        way.ways = kNowhere;
    };
    // A callout for a run at `i`: once per start position where a short repeat before gives back characters one by
    // one, before that repeat.
    const auto watchBefore = [&](Way& way, std::size_t i) {
        const bool early = !way.watched && way.ways != kNowhere && way.tries <= kMostTries;
        add(early ? way.ways : i);
        if (!early) way.tries = 1;
        passed(way);
    };
    std::function<Way(std::size_t, std::size_t, Way)> walk = [&](std::size_t from, std::size_t to, Way way) {
        for (std::size_t i = from; i < to; ++i) {
            if (calloutBefore[i]) {
                passed(way);
                way.tries = 1;
            } else if (way.ways != kNowhere && calloutBefore[way.ways]) {
                passed(way);  // put there for a run after it: what came since is counted
            }
            const Parsed& p = parsed[i];
            if (p.kind == Kind::Char) {
                const bool contained = (ReadsARun(p) || (leading[i] && IsLeadingRepeat(p))) && selfContained(i);
                if (ReadsARun(p) && !leading[i]) {
                    if (!way.watched || way.many || !contained || way.tries > kMostTries) watchBefore(way, i);
                    points.tries = std::max(points.tries, way.tries);
                    if (!contained) way.many = true;
                } else if (leading[i] && IsLeadingRepeat(p)) {
                    if (!contained) way.many = true;
                } else if (p.max > p.min) {
                    way.tries = std::min(way.tries * (uint64_t{p.max} - p.min + 1), kMostTries + 1);
                    if (!way.watched && way.ways == kNowhere) way.ways = i;
                }
            } else if (p.kind == Kind::Costly) {
                add(i);
                passed(way);
                way.tries = 1;
                way.many = true;
            } else if (p.kind == Kind::Quiet) {
                if (pattern.substr(items[i].at, 3) == "(?C") {
                    passed(way);
                    way.tries = 1;
                }
            } else if (p.kind == Kind::Open) {
                const Group& g = groups[groupOf[i]];
                if (g.repeats && !leading[i]) {
                    // Each entry into a repeated group; with the JIT every turn counts against the match limit.
                    // The interpreter, whose turns build up backtracking memory up to the heap limit instead, passes
                    // one at every turn.
                    add(i);
                    if (!forJit) add(i + 1);
                    way = {true, true, kNowhere, 1};
                }
                // The first run on the way lies in one of the group's alternatives: its callout goes before the group,
                // which every alternative passes.
                if (!way.watched && !g.bars.empty()) {
                    for (std::size_t n = i; n < g.close; ++n) {
                        if (!leading[n] && (ReadsARun(parsed[n]) || parsed[n].kind == Kind::Costly)) {
                            watchBefore(way, i);
                            break;
                        }
                    }
                }
                const std::vector<std::size_t> bounds = Bounds(g);
                Way after{true, false, kNowhere, 1};
                for (std::size_t n = 0; n + 1 < bounds.size(); ++n) {
                    Way inside = way;
                    if (inside.ways != kNowhere && calloutBefore[inside.ways]) passed(inside);
                    // Where groups of alternatives could together be taken in very many ways, every alternative but
                    // the first passes a callout as soon as it gets anywhere, for the interpreter; the JIT's match
                    // limit counts every alternative tried, and keeps what one start position costs to a small part
                    // of a second.
                    if (n > 0 && !g.repeats && !forJit && points.ways > kMostWays) {
                        const std::size_t first = bounds[n] + 1;
                        const bool fixedFirst =
                            first < items.size() && parsed[first].kind == Kind::Char && !ReadsARun(parsed[first]);
                        add(fixedFirst ? first + 1 : first);
                    }
                    const Way out = walk(bounds[n] + 1, bounds[n + 1], inside);
                    after.watched = after.watched && out.watched;
                    after.many = after.many || out.many;
                    after.tries = std::max(after.tries, out.tries);
                    if (g.bars.empty()) after.ways = out.ways;
                }
                if (!g.bars.empty()) {
                    after.ways = way.ways;
                    after.tries = std::min(after.tries * alike[groupOf[i]], kMostTries + 1);
                }
                way = g.repeats ? Way{true, true, kNowhere, 1} : after;
                i = g.close;
            }
        }
        return way;
    };
    for (const Group& g : groups) {
        if (!g.repeats) points.ways = std::min(points.ways * alike[&g - groups.data()], kMostWays + 1);
    }
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 1 : items.size();
        walk(starts[n], end, Way{});
    }
    std::sort(points.at.begin(), points.at.end());
    points.at.erase(std::unique(points.at.begin(), points.at.end()), points.at.end());

    // What every start position runs before the first callout of each alternative of the rule: the rule's own
    // callouts count too.
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const std::size_t from = items[starts[n]].at;
        std::size_t to = n + 1 < starts.size() ? items[starts[n + 1] - 1].at : pattern.size();
        const auto first = std::lower_bound(points.at.begin(), points.at.end(), from);
        if (first != points.at.end() && *first < to) to = *first;
        for (std::size_t i = starts[n]; i < items.size() && items[i].at < to; ++i) {
            if (parsed[i].kind == Kind::Quiet && pattern.substr(items[i].at, 3) == "(?C") {
                to = items[i].at;
                break;
            }
        }
        points.leads.emplace_back(from, to);
    }
    for (const Group& g : groups) {
        const std::size_t at = items[g.open].at;
        const bool leads = std::any_of(points.leads.begin(), points.leads.end(),
                                       [at](const auto& lead) { return at >= lead.first && at < lead.second; });
        if (leads && !g.repeats) points.leadWays = std::min(points.leadWays * alike[&g - groups.data()], kCountedWays);
    }
    return points;
}

std::string WithCallouts(std::string_view pattern, const std::vector<std::size_t>& points) {
    std::string out;
    out.reserve(pattern.size() + 4 * points.size());
    std::size_t from = 0;
    for (const std::size_t at : points) {
        out.append(pattern.substr(from, at - from));
        out += "(?C)";
        from = at;
    }
    out.append(pattern.substr(from));
    return out;
}
