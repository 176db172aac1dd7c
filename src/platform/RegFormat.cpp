/*
 * Reads and writes the REGEDIT4-style text form of the program's settings. ParseRegScript splits
 * the text into lines, dropping a leading UTF-8 byte-order mark and trailing carriage returns, and
 * ScriptReader walks them once. Each key or value line becomes a RegEntry, and each problem
 * becomes an error with its 1-based line number; reading never stops at an error. The Format
 * functions write the same forms, choosing dword, quoted or hexadecimal notation that ScriptReader
 * reads back to the same value. IsValidUtf8 checks UTF-8 byte sequences on its own.
 */
#include "platform/RegFormat.h"

#include <cstdio>

namespace tw {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && RegNameEquals(s.substr(0, prefix.size()), prefix);
}

// 1 to 8 hexadecimal digits and nothing else.
bool ParseHex32(std::string_view s, uint32_t& out) {
    // At most eight digits keep the value within 32 bits, so no overflow check is needed:
    // "ffffffff" gives 4294967295, and "100000000" is refused.
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// Comma-separated bytes of one or two hexadecimal digits; one trailing comma is allowed.
bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
    out.clear();
    s = Trim(s);
    if (s.empty()) return true;
    // Only one trailing comma is dropped: "01,02," gives {1,2}, while "01,," leaves an empty last
    // item and fails. Items of three or more digits, such as "001", are refused.
    if (s.back() == ',') s.remove_suffix(1);
    while (true) {
        const size_t comma = s.find(',');
        const std::string_view item = Trim(s.substr(0, comma));
        uint32_t v = 0;
        if (item.size() > 2 || !ParseHex32(item, v)) return false;
        out.push_back(static_cast<uint8_t>(v));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

// A double-quoted text starting at s[pos]; on success `pos` is just past the closing quote. Only \\ and \" are
// escapes; a backslash before any other character stands for itself.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
    out.clear();
    // On failure pos is left unchanged. Between quotes, C:\dir yields C:\dir, and a\\b\"c yields
    // a\b"c.
    if (pos >= s.size() || s[pos] != '"') return false;
    for (size_t i = pos + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            ++i;
        } else {
            out += c;
        }
    }
    return false;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Every backslash is doubled, not only those that ParseQuoted would misread, so C:\dir is
        // written as "C:\\dir" and reads back as C:\dir.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHexBytes(std::string& out, const uint8_t* bytes, size_t n) {
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ",%02x", bytes[i]);
        out += buf;
    }
}

class ScriptReader {
public:
    // The lines are views into `text`, so the text must outlive the reader; ParseRegScript calls
    // Read at once.
    explicit ScriptReader(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            m_lines.push_back(line);
            start = end + 1;
        }
    }

    RegScript Read() {
        size_t i = 0;
        while (i < m_lines.size() && Trim(m_lines[i]).empty()) ++i;
        // A missing header is reported at the first non-blank line. That line is still read as
        // content, so a headerless script is read in full with one extra error.
        if (i < m_lines.size() && Trim(m_lines[i]) == kRegHeader) {
            ++i;
        } else {
            Error(i, "the first line is not \"REGEDIT4\"");
        }
        for (; i < m_lines.size(); ++i) {
            const std::string_view t = Trim(m_lines[i]);
            if (t.empty() || t.front() == ';') continue;
            if (m_lines[i].size() > kMaxRegLineLength) {
                Error(i, "line longer than 1 MiB");
                // The values below an unread key line must not land in the key above it.
                if (t.front() == '[') m_script.entries.push_back(RefusedKey(i));
                continue;
            }
            if (t.front() == '[') {
                ReadKeyLine(i, t);
            } else if (t.front() == '"') {
                // ReadValueLines returns the last line it consumed, so continuation lines of a
                // hexadecimal list are not read again on their own.
                i = ReadValueLines(i, t);
            } else if (t.front() == '@') {
                Error(i, "default values are not supported");
            } else {
                Error(i, "unreadable line");
            }
        }
        return std::move(m_script);
    }

private:
    void Error(size_t index, std::string reason) {
        m_script.errors.push_back({static_cast<int>(index) + 1, std::move(reason)});
    }

    static RegEntry RefusedKey(size_t index) {
        RegEntry refused;
        refused.line = static_cast<int>(index) + 1;
        return refused;
    }

    void ReadKeyLine(size_t index, std::string_view t) {
        if (t.size() < 2 || t.back() != ']') {
            Error(index, "key line without closing \"]\"");
            m_script.entries.push_back(RefusedKey(index));
            return;
        }
        std::string_view inner = t.substr(1, t.size() - 2);
        RegEntry entry;
        entry.line = static_cast<int>(index) + 1;
        entry.kind = RegEntry::Kind::Key;
        if (!inner.empty() && inner.front() == '-') {
            entry.kind = RegEntry::Kind::DeleteKey;
            inner.remove_prefix(1);
        }
        // A refused key line still becomes an entry without a path, so that the values below it are not
        // taken for values of the key before it.
        if (!StartsWithNoCase(inner, kRegHive) || inner.size() <= kRegHive.size() || inner[kRegHive.size()] != '\\') {
            Error(index, "key outside HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise");
        } else {
            try {
                // The whole inner text, hive included, goes to FromText. A RegistryError becomes
                // this line's error, and the entry is still pushed without a key.
                entry.key = RegPath::FromText(inner);
            } catch (const RegistryError& e) {
                Error(index, e.what());
            }
        }
        m_script.entries.push_back(std::move(entry));
    }

    // Returns the index of the last line the entry used.
    size_t ReadValueLines(size_t index, std::string_view t) {
        RegEntry entry;
        entry.line = static_cast<int>(index) + 1;
        entry.kind = RegEntry::Kind::Value;
        size_t pos = 0;
        if (!ParseQuoted(t, pos, entry.name)) {
            Error(index, "value name without closing quote");
            return index;
        }
        if (!IsValidValueName(entry.name)) {
            Error(index, "refused value name (empty or with a control character)");
            return index;
        }
        std::string_view rest = Trim(t.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            Error(index, "value line without \"=\"");
            return index;
        }
        rest = Trim(rest.substr(1));

        // After "=": "-" deletes the value, a quoted text may be followed only by blanks, and
        // "dword:" takes 1 to 8 hex digits (dword:2a gives 42).
        if (rest == "-") {
            entry.kind = RegEntry::Kind::DeleteValue;
        } else if (!rest.empty() && rest.front() == '"') {
            std::string text;
            size_t p = 0;
            if (!ParseQuoted(rest, p, text) || !Trim(rest.substr(p)).empty()) {
                Error(index, "malformed text value");
                return index;
            }
            entry.value = std::move(text);
        } else if (StartsWithNoCase(rest, "dword:")) {
            uint32_t v = 0;
            if (!ParseHex32(Trim(rest.substr(6)), v)) {
                Error(index, "malformed dword value");
                return index;
            }
            entry.value = v;
        } else if (StartsWithNoCase(rest, "hex")) {
            const size_t first = index;
            std::string joined(rest);
            // A trailing backslash joins the next line, trimmed, so "hex:01,02,\" followed by "
            // 03" becomes "hex:01,02,03".
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                // A continuation onto a blank line or past the end is a cut-off list.
                if (index + 1 >= m_lines.size() || Trim(m_lines[index + 1]).empty()) {
                    // The error names the value's first line, while index points at the last line
                    // read, which Read then skips.
                    Error(first, "hexadecimal list continues past its end");
                    return index;
                }
                joined += Trim(m_lines[++index]);
            }
            if (!ReadHexValue(joined, entry.value)) {
                Error(first, "malformed or unsupported hexadecimal value");
                return index;
            }
        } else {
            Error(index, "unreadable value");
            return index;
        }
        m_script.entries.push_back(std::move(entry));
        return index;
    }

    // hex:..., hex(N):... with N 1 (string), 3 (binary) or 4 (dword).
    static bool ReadHexValue(std::string_view s, RegValue& value) {
        s.remove_prefix(3);
        uint32_t type = 3;
        if (!s.empty() && s.front() == '(') {
            const size_t close = s.find(')');
            if (close == std::string_view::npos || !ParseHex32(s.substr(1, close - 1), type)) return false;
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':') return false;
        std::vector<uint8_t> bytes;
        if (!ParseHexBytes(s.substr(1), bytes)) return false;
        switch (type) {
            case 1:
                // One terminating zero byte is dropped, so "hex(1):41,42,00" gives "AB"; any
                // earlier zero bytes stay in the text.
                if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
                value = std::string(bytes.begin(), bytes.end());
                return true;
            case 3:
                value = std::move(bytes);
                return true;
            case 4:
                if (bytes.size() != 4) return false;
                // The bytes are little-endian: 78,56,34,12 gives 0x12345678. The top byte is
                // widened to uint32_t first, because shifting an int holding 0x80 or more left by
                // 24 would overflow.
                value = static_cast<uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                              (static_cast<uint32_t>(bytes[3]) << 24));
                return true;
            default:
                return false;
        }
    }

    std::vector<std::string_view> m_lines;
    RegScript m_script;
};

// Text containing a control character other than tab is written as hex(1); a newline, for one,
// would split the quoted text across lines.
bool NeedsHexForm(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t') return true;
    }
    return false;
}

}  // namespace

RegScript ParseRegScript(std::string_view text) { return ScriptReader(text).Read(); }

std::string FormatRegKeyLine(const RegPath& key) {
    std::string out = "[";
    out += kRegHive;
    out += '\\';
    out += key.Text();
    out += ']';
    return out;
}

std::string FormatRegValueLine(std::string_view name, const RegValue& value) {
    std::string out;
    AppendQuoted(out, name);
    out += '=';
    if (const auto* dw = std::get_if<uint32_t>(&value)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", *dw);
        out += buf;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        if (NeedsHexForm(*text)) {
            out += "hex(1):";
            AppendHexBytes(out, reinterpret_cast<const uint8_t*>(text->data()), text->size());
            // The added zero byte is dropped again by ReadHexValue on reading; empty text gives
            // "hex(1):00".
            out += text->empty() ? "00" : ",00";
        } else {
            AppendQuoted(out, *text);
        }
    } else {
        // Any value that is neither a dword nor a text is taken as the byte vector. An empty
        // vector gives "hex:", which reads back as an empty list.
        const auto& bytes = std::get<std::vector<uint8_t>>(value);
        out += "hex:";
        AppendHexBytes(out, bytes.data(), bytes.size());
    }
    return out;
}

std::string FormatRegKeyBlock(const RegPath& key, const std::vector<RegNamedValue>& values) {
    std::string out = FormatRegKeyLine(key);
    out += '\n';
    for (const RegNamedValue& v : values) {
        out += FormatRegValueLine(v.name, v.value);
        out += '\n';
    }
    out += '\n';
    return out;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails: for "\xE2\x82", i + n = 2, which is not
        // below the size 2.
        if (i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates such as ED A0 80
        // (0xD800) and values above 0x10FFFF, which leads F5 to F7 produce, are refused too.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace tw
