#include "retrieval/Placeholders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "retrieval/MonthNames.h"
#include "retrieval/RegExpFields.h"

namespace {

// Passes stop here at the latest; each pass replaces at least one placeholder of the template, so a
// template of ordinary length never comes near it.
constexpr int kMaxPasses = 4096;
// The working text may grow this far beyond its final length before expansion stops.
constexpr std::size_t kWorkSlack = 64 * 1024;

// The text being expanded, with a mark on every byte that was inserted: placeholders are looked for
// in the template's own text only, so a name or symbol that holds a placeholder is never expanded.
class ExpansionText {
public:
    ExpansionText(std::string_view templ, std::size_t maxLength)
        : m_text(templ), m_inserted(templ.size(), 0), m_limit(std::max(templ.size(), maxLength) + kWorkSlack) {}

    std::size_t Find(std::string_view pattern, std::size_t from) const {
        for (std::size_t pos = m_text.find(pattern, from); pos != std::string::npos;
             pos = m_text.find(pattern, pos + 1)) {
            if (std::none_of(m_inserted.begin() + static_cast<std::ptrdiff_t>(pos),
                             m_inserted.begin() + static_cast<std::ptrdiff_t>(pos + pattern.size()),
                             [](char m) { return m != 0; }))
                return pos;
        }
        return std::string::npos;
    }

    // The template text from `pos` up to the next inserted byte.
    std::string_view TemplateRun(std::size_t pos) const {
        std::size_t end = pos;
        while (end < m_text.size() && m_inserted[end] == 0) ++end;
        return std::string_view(m_text).substr(pos, end - pos);
    }

    // False, changing nothing, when the text would outgrow its limit.
    bool Replace(std::size_t pos, std::size_t length, std::string_view insert) {
        if (m_text.size() - length + insert.size() > m_limit) return false;
        m_text.replace(pos, length, insert);
        m_inserted.erase(m_inserted.begin() + static_cast<std::ptrdiff_t>(pos),
                         m_inserted.begin() + static_cast<std::ptrdiff_t>(pos + length));
        m_inserted.insert(m_inserted.begin() + static_cast<std::ptrdiff_t>(pos), insert.size(), 1);
        return true;
    }

    // The text cut to `maxLength`, never inside a UTF-8 sequence.
    std::string Result(std::size_t maxLength) const {
        if (m_text.size() <= maxLength) return m_text;
        std::size_t cut = maxLength;
        while (cut > 0 && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80) --cut;
        return m_text.substr(0, cut);
    }

private:
    std::string m_text;
    std::vector<char> m_inserted;
    std::size_t m_limit;
};

std::string EscapeForRule(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '^' || c == '$' || c == '(' || c == ')' || c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

// Part of the symbol from a zero-based start, as many characters as the length, cut at its end.
std::string_view SymbolPart(std::string_view symbol, int start, int length) {
    start = std::max(start, 0);
    if (length < 0 || static_cast<std::size_t>(start) >= symbol.size()) return {};
    return symbol.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

enum class Step { replaced, none, stop };

Step ReplaceFirst(ExpansionText& text, std::string_view placeholder, std::string_view value) {
    const std::size_t pos = text.Find(placeholder, 0);
    if (pos == std::string::npos) return Step::none;
    return text.Replace(pos, placeholder.size(), value) ? Step::replaced : Step::stop;
}

// "[&symbol(" start "," length "]": the "]" is the first after the placeholder's start; the length is read
// after the first "," that follows "[&symbol(" anywhere; with no such comma the part is empty.
template <class Encode>
Step ReplaceSymbolPart(ExpansionText& text, std::string_view symbol, const Encode& encode) {
    constexpr std::string_view kOpen = "[&symbol(";
    const std::size_t pos = text.Find(kOpen, 0);
    if (pos == std::string::npos) return Step::none;
    const std::size_t close = text.Find("]", pos + kOpen.size());
    if (close == std::string::npos) return Step::none;
    const int start = regexp_fields::ReadInt(text.TemplateRun(pos + kOpen.size()));
    const std::size_t comma = text.Find(",", pos + kOpen.size());
    const std::string_view part =
        comma == std::string::npos ? std::string_view()
                                   : SymbolPart(symbol, start, regexp_fields::ReadInt(text.TemplateRun(comma + 1)));
    return text.Replace(pos, close + 1 - pos, encode(part)) ? Step::replaced : Step::stop;
}

std::string Number(const char* format, int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Name and symbol go in as `encode` gives them back; the symbol part is cut from `symbol` first.
template <class Encode>
bool ExpandItems(std::string_view templ, std::string& dest, std::string_view name, std::string_view symbol,
                 std::size_t maxLength, const Encode& encode) {
    const std::string workName = encode(name);
    const std::string workSymbol = encode(symbol);
    ExpansionText text(templ, maxLength);
    bool any = false;
    bool stop = false;
    for (int pass = 0; pass < kMaxPasses && !stop; ++pass) {
        bool replaced = false;
        for (int step = 0; step < 3 && !stop; ++step) {
            const Step s = step == 0   ? ReplaceFirst(text, "[&name]", workName)
                           : step == 1 ? ReplaceFirst(text, "[&symbol]", workSymbol)
                                       : ReplaceSymbolPart(text, symbol, encode);
            replaced |= s == Step::replaced;
            stop = s == Step::stop;
        }
        any |= replaced;
        if (!replaced) break;
    }
    dest = text.Result(maxLength);
    return any;
}

std::string AsIs(std::string_view text) { return std::string(text); }

}  // namespace

bool ExpandItemPlaceholders(std::string_view templ, std::string& dest, std::string_view name,
                            std::string_view symbol, bool escape, std::size_t maxLength) {
    // A rule's symbol part is cut from the escaped symbol, as rules have always been written against.
    if (escape) return ExpandItems(templ, dest, EscapeForRule(name), EscapeForRule(symbol), maxLength, AsIs);
    return ExpandItems(templ, dest, name, symbol, maxLength, AsIs);
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

bool ExpandDatePlaceholders(std::string_view templ, std::string& dest, tw::DateTime& date, int offset,
                            std::size_t maxLength) {
    enum Unit { kNone, kDays, kHours, kMinutes };
    struct Placeholder {
        std::string_view text;
        Unit moves;
    };
    static constexpr std::array<Placeholder, 12> kOrder = {{
        {"[&d]", kDays},
        {"[&dw]", kDays},
        {"[&m]", kNone},
        {"[&mstr]", kNone},
        {"[&mstr.de]", kNone},
        {"[&mstr.pt]", kNone},
        {"[&mstr_long]", kNone},
        {"[&mstr_long.de]", kNone},
        {"[&mstr_long.pt]", kNone},
        {"[&y]", kNone},
        {"[&h]", kHours},
        {"[&min]", kMinutes},
    }};

    const auto valueOf = [&date](std::size_t index) -> std::string {
        tw::CivilTime c;
        const bool valid = date.GetCivil(c);
        const auto num = [valid](const char* format, int v) { return Number(format, valid ? v : -1); };
        const auto month = [&](MonthNameTable t) { return std::string(valid ? MonthName(t, c.month) : ""); };
        switch (index) {
            case 0: return num("%02d", c.day);
            case 1: return num("%d", date.GetDayOfWeek() - 1);
            case 2: return num("%02d", c.month);
            case 3: return month(MonthNameTable::ShortEnglish);
            case 4: return month(MonthNameTable::ShortGerman);
            case 5: return month(MonthNameTable::ShortPortuguese);
            case 6: return month(MonthNameTable::LongEnglish);
            case 7: return month(MonthNameTable::LongGerman);
            case 8: return month(MonthNameTable::LongPortuguese);
            case 9: return num("%d", c.year);
            case 10: return num("%02d", c.hour);
            default: return num("%02d", c.minute);
        }
    };

    ExpansionText text(templ, maxLength);
    bool any = false;
    bool stop = false;
    for (int pass = 0; pass < kMaxPasses && !stop; ++pass) {
        bool replaced = false;
        for (std::size_t k = 0; k < kOrder.size() && !stop; ++k) {
            const std::size_t pos = text.Find(kOrder[k].text, 0);
            if (pos == std::string::npos) continue;
            if (offset > 0 && kOrder[k].moves != kNone) {
                const double days = kOrder[k].moves == kDays    ? offset
                                    : kOrder[k].moves == kHours ? offset / 24.0
                                                                : offset / 1440.0;
                date = date.AddDays(-days);
                date.SetStatus(tw::DateTime::valid);
                offset = 0;
            }
            if (!text.Replace(pos, kOrder[k].text.size(), valueOf(k))) {
                stop = true;
                break;
            }
            replaced = true;
        }
        any |= replaced;
        if (!replaced) break;
    }
    dest = text.Result(maxLength);
    return any;
}

bool ExpandDatePlaceholdersNow(std::string_view templ, std::string& dest, int offset, tw::DateTime now,
                               std::size_t maxLength) {
    return ExpandDatePlaceholders(templ, dest, now, offset, maxLength);
}
