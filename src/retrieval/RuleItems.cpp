#include "retrieval/RuleItems.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// A repeat of one character with at most this many is read as a few fixed items: it cannot run over a page.
constexpr uint32_t kShortRepeat = 255;
constexpr uint32_t kUnbounded = std::numeric_limits<uint32_t>::max();
// How deep the JIT's early fail follows plain groups from the rule's start.
constexpr int kDeepestLeadingGroup = 3;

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

// The repeat at `i` (none: once), moving `i` past it and its lazy or possessive mark.
void ReadRepeat(std::string_view text, std::size_t& i, Parsed& p) {
    i = SkipLayout(text, i);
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
    i = SkipLayout(text, i);
    if (i < text.size() && (text[i] == '?' || text[i] == '+')) ++i;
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
        } else if (text.substr(j, 2) == "[:" || text.substr(j, 2) == "[=" || text.substr(j, 2) == "[.") {
            const std::size_t close = text.find(std::string{text[j + 1]} + "]", j + 2);
            if (close == std::string_view::npos) return std::string_view::npos;
            j = close + 2;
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

}  // namespace

std::vector<RuleItem> EnumerateRuleItems(const pcre2_code* withCallouts) {
    std::vector<RuleItem> items;
    pcre2_callout_enumerate(withCallouts, &CollectItem, &items);
    std::stable_sort(items.begin(), items.end(), [](const RuleItem& a, const RuleItem& b) { return a.at < b.at; });
    return items;
}

std::optional<WatchPoints> FindWatchPoints(std::string_view pattern, const std::vector<RuleItem>& allItems,
                                           bool forJit) {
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
    if (!open.empty()) return std::nullopt;
    // A condition refers to a group too, and a named reference may stand where this reading sees none.
    if (pattern.find("(?(") != std::string_view::npos) references = true;

    WatchPoints points;
    std::vector<bool> leading(items.size(), false);
    const auto add = [&](std::size_t i) { points.at.push_back(i < items.size() ? items[i].at : pattern.size()); };

    // The start of each alternative of the rule: fixed items, plain groups and up to two repeats.
    if (forJit) {
        std::vector<std::size_t> starts{0};
        for (const std::size_t bar : topBars) starts.push_back(bar + 1);
        for (const std::size_t start : starts) {
            int depth = 0;
            int repeats = 0;
            for (std::size_t i = start; i < items.size(); ++i) {
                const Parsed& p = parsed[i];
                bool goesOn = false;
                if (p.kind == Kind::Char) {
                    if (IsLeadingRepeat(p)) {
                        goesOn = true;
                        ++repeats;
                    } else {
                        goesOn = !ReadsARun(p);
                    }
                } else if (p.kind == Kind::Open) {
                    const Group& g = groups[groupOf[i]];
                    goesOn = p.plainGroup && !g.repeats && g.bars.empty() && parsed[g.close].max == 1 &&
                             parsed[g.close].min == 1 && depth < kDeepestLeadingGroup && !(p.capturing && references);
                    if (goesOn) ++depth;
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
                if (repeats == 2) {
                    // Backtracking between two repeats passes this callout whenever it gets past the second.
                    add(i + 1);
                    break;
                }
            }
        }
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        if (leading[i]) continue;
        const Parsed& p = parsed[i];
        if (p.kind == Kind::Costly || ReadsARun(p)) {
            add(i);
        } else if (p.kind == Kind::Open && groups[groupOf[i]].repeats) {
            // Each entry into a repeated group; the library's match limit bounds its turns and, the items within
            // being fixed, what they read.
            add(i);
        }
    }
    for (const Group& g : groups) {
        if (g.repeats) {
            // With the JIT every turn of a repeated group counts against the match limit, and the callout before
            // the group fires at each entry. The interpreter, whose turns build up backtracking memory up to the
            // heap limit instead, passes one at every turn.
            if (!forJit) add(g.open + 1);
            continue;
        }
        for (const std::size_t bar : g.bars) {
            const std::size_t first = bar + 1;
            const bool fixedFirst = first < items.size() && parsed[first].kind == Kind::Char && !ReadsARun(parsed[first]);
            add(fixedFirst ? first + 1 : first);
        }
    }
    std::sort(points.at.begin(), points.at.end());
    points.at.erase(std::unique(points.at.begin(), points.at.end()), points.at.end());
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
