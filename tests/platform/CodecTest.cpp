#include <gtest/gtest.h>

#include <string>

#include "platform/Codec.h"

using tw::Cp1252ToUtf8;
using tw::Utf16ToUtf8;
using tw::Utf8ToCp1252;

TEST(Codec, EveryCp1252ByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ToUtf8(byte);
        EXPECT_EQ(Utf8ToCp1252(utf8), byte) << "byte " << b;
    }
}

TEST(Codec, KnownCharacters) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x80, "\u20AC"},  // euro sign
        {0x81, "\u0081"},  // no character: the C1 control of the same value
        {0x8A, "\u0160"},
        {0x9F, "\u0178"},
        {0xA0, "\u00A0"},
        {0xE4, "\u00E4"},
        {0xFF, "\u00FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

TEST(Codec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"a\u03A9b", "a?b"},              // Greek capital omega
        {"\U0001F600", "?"},              // outside the basic plane
        {"\u0080", "?"},                  // a C1 control whose byte holds the euro sign
        {"x\xC3", "x?"},                  // truncated sequence
        {"\x80z", "?z"},                  // lone continuation byte
        {"\xC0\x80", "??"},               // overlong form
        {"\xED\xA0\x80", "?"},            // encoded surrogate
        {"\xF4\x90\x80\x80", "?"},        // beyond U+10FFFF
        {"\xE2\x82\xAC\u00E4", "\x80\xE4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Codec, Utf16) {
    std::string out;
    ASSERT_TRUE(Utf16ToUtf8(u"a\u00E4\u20AC\U0001F600", out));
    EXPECT_EQ(out, "a\u00E4\u20AC\U0001F600");

    const std::u16string bad[] = {
        std::u16string(1, u'\xD800'),             // high surrogate at the end
        std::u16string{u'\xDC00', u'a'},          // low surrogate alone
        std::u16string{u'\xD800', u'a'},          // high surrogate without its pair
        std::u16string{u'\xD800', u'\xD800'},
    };
    for (const auto& s : bad) EXPECT_FALSE(Utf16ToUtf8(s, out));
}
