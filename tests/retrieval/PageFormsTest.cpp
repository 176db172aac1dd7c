/*
 * Checks the two reduced forms of a page: semi-HTML keeps "<>" where each tag was, and text-only
 * puts a blank there and then resolves five entities. QuadraticTextOnly restates text-only as a
 * slow rescanning reference that random pages are compared against. HtmlToTxt is checked writing
 * each form from one file to another and failing on a source it cannot read.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "retrieval/filtering.h"
#include "support/ExtractionScratch.h"

namespace {

struct FormCase {
    std::string page;
    std::string semiHtml;
    std::string textOnly;
};

TEST(PageForms, TagsCommentsScriptsAndEntities) {
    // Semi-HTML leaves entities as they are. Text-only resolves them after the tags are gone, one
    // entity at a time over the whole text: "&amp;amp;gt;!" becomes "&amp;gt;!", then "&gt;!" in
    // the amp pass, then ">!" in the gt pass.
    const FormCase cases[] = {
        {"", "", ""},
        {"a<b class='x'>c", "a<>c", "a c"},
        {"a<b", "a<", "a "},              // a tag never closed ends the page
        {"<>", "<>", " "},
        {"x<>y", "x<>y", "x y"},
        {"a<", "a<", "a<"},               // a last "<" is text
        {"<", "<", "<"},
        {"a>b", "a>b", "a>b"},            // ">" outside a tag is text
        {"a<i>", "a<>", "a "},
        {"a<!-- x <b> -->b", "a<> -->b", "a  -->b"},  // comments are not looked at
        {"<script>if (a<b) x();</script>5", "<>if (a<>5", " if (a 5"},
        {"x&nbsp;y&quot;z&lt;&gt;", "x&nbsp;y&quot;z&lt;&gt;", "x y\"z<>"},
        {"&amp;amp;", "&amp;amp;", "&"},
        {"&amp;lt;", "&amp;lt;", "<"},
        {"&amp;amp;gt;!", "&amp;amp;gt;!", ">!"},
        {"&amp;nbsp;", "&amp;nbsp;", "&nbsp;"},   // nbsp had its turn before amp
        {"&amp;&lt;", "&amp;&lt;", "&<"},
        {"&am<i>p;", "&am<>p;", "&am p;"},
        {"&&nbsp;lt;", "&&nbsp;lt;", "& lt;"},
        {std::string("a\0<b>c", 6), std::string("a\0<>c", 5), std::string("a\0 c", 4)},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(HtmlToSemiHtml(c.page), c.semiHtml) << c.page;
        EXPECT_EQ(HtmlToTextOnly(c.page), c.textOnly) << c.page;
    }
}

// The text-only form as first described: strip the tags, then resolve each entity by searching again
// from the start of the text after every replacement.
std::string QuadraticTextOnly(const std::string& page) {
    std::string t;
    if (!page.empty()) {
        // The last byte never starts a tag, so a final "<" stays text.
        const std::size_t last = page.size() - 1;
        std::size_t s = 0, p = 0;
        while (p <= last) {
            std::size_t q = p;
            while (q < last && page[q] != '<') ++q;
            // No "<" before the last byte: the rest from s is kept, unless s has already passed
            // the end because a tag ran to the last byte.
            if (q >= last) {
                if (s <= last) t += page.substr(s);
                break;
            }
            t += page.substr(s, q - s);
            t += ' ';
            // The tag's end is looked for only up to the last byte, so an unclosed tag swallows
            // the rest. For "a<b", last is 2 and the tag at 1 gives "a ". The scan for ">" stops
            // at 2 and s becomes 3, past the end, so nothing more is added.
            p = q + 1;
            while (p < last && page[p] != '>') ++p;
            s = p + 1;
        }
    }
    // The order counts: nbsp is done before amp, so "&amp;nbsp;" ends as "&nbsp;".
    const std::pair<const char*, const char*> entities[] = {
        {"&nbsp;", " "}, {"&quot;", "\""}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& [entity, replacement] : entities) {
        // Each search starts over at the text's start, so an entity that a replacement forms with
        // the bytes after it is resolved in the same pass.
        for (std::size_t pos = t.find(entity); pos != std::string::npos; pos = t.find(entity)) {
            t.replace(pos, std::string(entity).size(), replacement);
        }
    }
    return t;
}

TEST(PageForms, OnePassTextOnlyEqualsTheRescanningForm) {
    std::mt19937 rng(20240611);
    const std::string alphabet = "<>&;ampltgnbsquo x";
    for (int round = 0; round < 20000; ++round) {
        std::string page(std::uniform_int_distribution<int>(0, 40)(rng), ' ');
        for (char& c : page) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        // Seed whole entities too, so that chains like "&amp;amp;lt;" appear often.
        const char* pieces[] = {"&amp;", "amp;", "lt;", "gt;", "&nbsp;", "&quot;", "&lt;", "<b>"};
        for (int k = std::uniform_int_distribution<int>(0, 4)(rng); k > 0; --k) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, page.size())(rng);
            page.insert(at, pieces[std::uniform_int_distribution<int>(0, 7)(rng)]);
        }
        // The first page on which the two forms differ stops the test and is printed.
        ASSERT_EQ(HtmlToTextOnly(page), QuadraticTextOnly(page)) << page;
    }
}

TEST(PageForms, HtmlToTxtConvertsFiles) {
    ExtractionScratch dir;
    // The page holds a NUL, so the conversions must go by length and not stop at it.
    const std::string page("x<b>&amp;lt;\0y", 14);
    const auto source = dir.Write("page.html", page);
    struct Case {
        int form;
        std::string expected;
    };
    const Case cases[] = {
        {kPageAsDownloaded, page},
        {kPageSemiHtml, std::string("x<>&amp;lt;\0y", 13)},
        {kPageTextOnly, std::string("x <\0y", 5)},
        {7, ""},  // an unknown form leaves the destination empty
    };
    for (const Case& c : cases) {
        // Each case first fills the destination, so the check shows that it is replaced, not added
        // to.
        const auto dest = dir.Write("out.txt", "old contents");
        ASSERT_TRUE(HtmlToTxt(c.form, source, dest)) << c.form;
        EXPECT_EQ(ExtractionScratch::Read(dest), c.expected) << c.form;
    }
}

TEST(PageForms, HtmlToTxtFailsOnAnUnreadableSource) {
    ExtractionScratch dir;
    const auto dest = dir.Write("out.txt", "kept");
    EXPECT_FALSE(HtmlToTxt(kPageSemiHtml, dir.Path("missing.html"), dest));
    EXPECT_FALSE(HtmlToTxt(kPageTextOnly, dir.Path(""), dest));  // a folder
    EXPECT_EQ(ExtractionScratch::Read(dest), "kept");
    const auto source = dir.Write("page.html", "a<b>c");
    // A destination in a folder that does not exist fails as well.
    EXPECT_FALSE(HtmlToTxt(kPageSemiHtml, source, dir.Path("no-such-folder/out.txt")));
}

}  // namespace
