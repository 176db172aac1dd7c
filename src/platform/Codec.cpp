/*
 * Converts text between Windows-1252, UTF-16 and UTF-8 through a few private helpers. AppendUtf8
 * encodes one code point. DecodeUtf8 reads one sequence and rejects overlong, surrogate and
 * out-of-range forms. TryCp1252 finds a code point's single byte, and kHigh gives the characters
 * of bytes 0x80..0x9F in both directions. Each public function walks its input once, reserving the
 * input's length up front.
 */
#include "platform/Codec.h"

#include <cstdint>

namespace tw {
namespace {

// Characters of the bytes 0x80..0x9F; the five bytes without a character keep the C1 control of their value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

void AppendUtf8(std::string& out, char32_t c) {
    // Picks one to four bytes by range; for example 0xE9 is below 0x800, so it becomes 0xC0|0x03 =
    // 0xC3 followed by 0x80|0x29 = 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The Windows-1252 byte of a character; false when the code page has none.
bool TryCp1252(char32_t c, char& out) {
    // ASCII and bytes 0xA0..0xFF have the same value as their code point; only the range
    // 0x80..0x9F needs the table search below.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The Windows-1252 byte of a character, or '?' when the code page has none.
char ToCp1252(char32_t c) {
    char out = '?';
    TryCp1252(c, out);
    return out;
}

// Decodes one UTF-8 sequence at s[i]; advances i past it. Returns false for a malformed sequence, which
// then consumes its lead byte and the continuation bytes that were valid so far (one '?' per fault).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& out) {
    const auto lead = static_cast<unsigned char>(s[i]);
    ++i;
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    int extra;
    char32_t c;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; leads
    // above 0xF4 could only give values past 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return false;
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    // min rejects overlong forms: E0 80 80 decodes to 0 but a three-byte form must reach 0x800.
    // Surrogates are not characters and fail here too.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out = c;
    return true;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            // Bytes from 0xA0 up are their own code point, so only 0x80..0x9F are looked up in
            // kHigh, at index b - 0x80.
            AppendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : b);
        }
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // ASCII is copied without going through the decoder; every other sequence, valid or not,
        // yields exactly one output byte.
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        char32_t c;
        out.push_back(DecodeUtf8(utf8, i, c) ? ToCp1252(c) : '?');
    }
    return out;
}

std::string Utf8ToCp1252KeepingOthers(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        char32_t c;
        char byte;
        if (DecodeUtf8(utf8, i, c) && TryCp1252(c, byte)) {
            out.push_back(byte);
        } else {
            // start..i covers exactly the bytes the decoder consumed, so a failed or unmappable
            // sequence is copied through unchanged.
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out) {
    out.clear();
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u < 0xD800 || u > 0xDFFF) {
            AppendUtf8(out, u);
            continue;
        }
        // A low surrogate on its own, or a high surrogate as the last unit, is unpaired.
        if (u > 0xDBFF || i + 1 >= utf16.size()) return false;
        const char16_t low = utf16[i + 1];
        if (low < 0xDC00 || low > 0xDFFF) return false;
        // For example 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the ++i
        // below then skips the low unit.
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
    }
    return true;
}

}  // namespace tw
