// The encoding a page is matched in, and the template texts brought to it.
#include <gtest/gtest.h>

#include <string>

#include "retrieval/PageEncoding.h"

namespace {

constexpr auto kUtf8 = PageEncoding::Utf8;
constexpr auto k1252 = PageEncoding::Windows1252;

TEST(PageEncoding, CharsetOfContentType) {
    const struct {
        const char* contentType;
        const char* charset;
    } cases[] = {
        {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html;charset=\"windows-1252\"", "windows-1252"},
        {"text/html; Charset = utf-8 ; q=1", "utf-8"},
        {"text/html", ""},
        {"text/html; name=charset", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CharsetOfContentType(c.contentType), c.charset) << c.contentType;
}

// A byte-order mark, then the server's word, then the page's meta tag; the bytes decide only when none of
// them names an encoding known here.
TEST(PageEncoding, DetectionOrder) {
    const std::string latin1Bytes = "<p>M\xE4rz</p>";
    // Valid UTF-8 ("ä") that an ISO-8859-1 page means as two characters.
    const std::string utf8Bytes = "<p>M\xC3\xA4rz</p>";
    const std::string meta4 = "<html><head><meta charset=\"iso-8859-1\"></head>";
    const std::string metaHttpEquiv =
        "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"></HEAD>";
    const struct {
        std::string page;
        const char* httpCharset;
        PageEncoding expected;
    } cases[] = {
        {latin1Bytes, "", k1252},
        {utf8Bytes, "", kUtf8},
        {"only ascii", "", kUtf8},
        {utf8Bytes, "windows-1252", k1252},
        {utf8Bytes, "ISO-8859-1", k1252},
        {latin1Bytes, "UTF-8", kUtf8},
        {meta4 + utf8Bytes, "", k1252},
        {metaHttpEquiv + utf8Bytes, "", k1252},
        {"<meta charset='utf-8'>" + latin1Bytes, "", kUtf8},
        {meta4 + utf8Bytes, "utf-8", kUtf8},                    // the server's word counts before the page's
        {"\xEF\xBB\xBF" + meta4 + utf8Bytes, "latin1", kUtf8},  // the mark counts before both
        {"<meta charset=\"koi8-r\">" + utf8Bytes, "x-unknown", kUtf8},
        {"<meta charset=\"koi8-r\">" + latin1Bytes, "", k1252},
        {std::string(9000, ' ') + meta4 + utf8Bytes, "", kUtf8},  // a meta tag far down is no head's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectPageEncoding(c.page, c.httpCharset), c.expected) << c.page << " / " << c.httpCharset;
    }
}

TEST(PageEncoding, TemplateTextsComeToThePageAndBack) {
    EXPECT_EQ(TemplateTextForPage("M\xC3\xA4rz \xE2\x82\xAC", k1252), "M\xE4rz \x80");
    EXPECT_EQ(TemplateTextForPage("M\xC3\xA4rz", kUtf8), "M\xC3\xA4rz");
    // A character the code page lacks, and bytes that are no UTF-8, stay as they were: in a rule they keep
    // their meaning (no "?" that would turn into a quantifier).
    EXPECT_EQ(TemplateTextForPage("a\xE2\x86\x92(b)", k1252), "a\xE2\x86\x92(b)");
    EXPECT_EQ(TemplateTextForPage("m(?:[\xE4\xC4]|\xC3[\xA4\x84])r", k1252), "m(?:[\xE4\xC4]|\xC3[\xA4\x84])r");

    EXPECT_EQ(PageTextToUtf8("M\xE4rz \x80", k1252), "M\xC3\xA4rz \xE2\x82\xAC");
    EXPECT_EQ(PageTextToUtf8("M\xC3\xA4rz", kUtf8), "M\xC3\xA4rz");
}

}  // namespace
