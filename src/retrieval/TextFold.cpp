/*
 * Lowers the case of text that may be UTF-8 or Windows-1252, in place. ASCII bytes go through a
 * 256-entry lowering table. A well-formed UTF-8 sequence stays UTF-8, with its two-byte Latin
 * capitals folded. A byte that starts no well-formed sequence is read as Windows-1252 and lowered
 * through the same table. No fold changes a character's byte length, so positions never shift;
 * FoldCase does the same on a copy.
 */
#include "retrieval/TextFold.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::array<uint8_t, 256> MakeCp1252LowerTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) t[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c + 32);  // 0xD7 is ×
    }
    t[0x8A] = 0x9A;  // Š
    t[0x8C] = 0x9C;  // Œ
    t[0x8E] = 0x9E;  // Ž
    t[0x9F] = 0xFF;  // Ÿ
    return t;
}

constexpr std::array<uint8_t, 256> kCp1252Lower = MakeCp1252LowerTable();

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t i) {
    const std::size_t n = s.size();
    const auto at = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = at(i);
    if (b >= 0xC2 && b <= 0xDF) return i + 1 < n && IsContinuation(at(i + 1)) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (i + 2 >= n || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2))) return 0;
        if (b == 0xE0 && at(i + 1) < 0xA0) return 0;  // overlong
        if (b == 0xED && at(i + 1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (i + 3 >= n || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2)) ||
            !IsContinuation(at(i + 3)))
            return 0;
        // After 0xF0 a byte below 0x90 is overlong; after 0xF4 one above 0x8F passes U+10FFFF.
        if (b == 0xF0 && at(i + 1) < 0x90) return 0;
        if (b == 0xF4 && at(i + 1) > 0x8F) return 0;
        return 4;
    }
    return 0;
}

void FoldUtf8Pair(std::string& s, std::size_t i) {
    const uint8_t lead = static_cast<uint8_t>(s[i]);
    const uint8_t tail = static_cast<uint8_t>(s[i + 1]);
    // É, C3 89, becomes é, C3 A9.
    if (lead == 0xC3 && tail >= 0x80 && tail <= 0x9E && tail != 0x97) {  // À-Þ but ×
        s[i + 1] = static_cast<char>(tail + 0x20);
    } else if (lead == 0xC5 && (tail == 0xA0 || tail == 0x92 || tail == 0xBD)) {  // Š Œ Ž
        // Each small letter is the next code point: Š, C5 A0, becomes š, C5 A1.
        s[i + 1] = static_cast<char>(tail + 1);
    } else if (lead == 0xC5 && tail == 0xB8) {  // Ÿ (U+0178) to ÿ (U+00FF), both two bytes
        s[i] = static_cast<char>(0xC3);
        s[i + 1] = static_cast<char>(0xBF);
    }
}

}  // namespace

void FoldCaseInPlace(std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            text[i] = static_cast<char>(kCp1252Lower[b]);
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(text, i);
        // A lone 0xC9 before an ASCII byte is Windows-1252 É and becomes 0xE9; before 0x89 it
        // opens a UTF-8 pair instead.
        if (len == 0) {
            text[i] = static_cast<char>(kCp1252Lower[b]);
            ++i;
            continue;
        }
        // Sequences of three or four bytes pass unchanged.
        if (len == 2) FoldUtf8Pair(text, i);
        i += len;
    }
}

std::string FoldCase(std::string_view text) {
    std::string s(text);
    FoldCaseInPlace(s);
    return s;
}
