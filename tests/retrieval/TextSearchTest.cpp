/*
 * Checks the quotation search over a table of pages, then on pages read from files, then the case
 * folding of FoldCase on its own. Each row in the table goes to the text search or the semi-HTML
 * search by its tags field. The value, status and error text that come back are compared with the
 * row.
 */
#include <gtest/gtest.h>

#include <string>

#include "retrieval/PageFile.h"
#include "retrieval/TextFold.h"
#include "retrieval/filtering.h"
#include "support/ExtractionScratch.h"

namespace {

// One row of the table: the page, the key to find, the separators handed to the number parser, how
// many tags and numbers to pass after the key, and what the search must give back.
struct SearchCase {
    std::string page;
    std::string key;
    const char* thousands;
    const char* decimal;
    int tags;  // -1: search the text, not the semi-HTML form
    int numbers;
    bool ignoreCase;
    // Compared within 1e-9, and 0 in every row whose status is not 0.
    long double value;
    // In the rows: 0 when a value is found, 2 when the key is not on the page, 1 when no value
    // stands where one is looked for, and 3 when a number starts but cannot be read; error then
    // holds a snippet of the page from that point, "EOF" or nothing.
    int status;
    std::string error;
};

// Passing counts show how the search moves: in "a 1 b 2 c 3" with numbers 2 it passes 1 and 2 and
// gives 3, while with numbers 3 it runs past the end and reports EOF.
TEST(TextSearch, FindsTheValueAfterTheKeyTagsAndNumbers) {
    const SearchCase cases[] = {
        {"Price: 12,50 EUR", "Price:", ".", ",", -1, 0, false, 12.5L, 0, ""},
        {"Price: 12,50 EUR", "Price:", ".", ",", 0, 0, false, 12.5L, 0, ""},
        {"Price: 12,50 EUR", "Cost:", ".", ",", -1, 0, false, 0, 2, ""},
        {"Price: 12,50 EUR", "Cost:", ".", ",", 1, 0, false, 0, 2, ""},
        {"Price:<>12,3", "Price:", ".", ",", 1, 0, false, 12.3L, 0, ""},
        {"Price:<>12,3", "Price:", ".", ",", 2, 0, false, 0, 1, "EOF"},
        {"Price: 5<>7", "Price:", ".", ",", 0, 1, false, 0, 1, "<>7"},  // a skipped number right before a tag
        {"Price: x<>7", "Price:", ".", ",", 0, 0, false, 0, 1, "<>7"},  // the value must come before the tag
        {"Price: 1 2<>3", "Price:", ".", ",", 0, 1, false, 2, 0, ""},
        {"Price:<>", "Price:", ".", ",", 1, 0, false, 0, 1, ""},      // tags reach the end
        {"a 1 b 2 c 3", "a", ".", ",", -1, 2, false, 3, 0, ""},
        {"a 1 b 2 c 3", "a", ".", ",", -1, 3, false, 0, 1, "EOF"},
        {"a 1<b>2", "a", ".", ",", -1, 1, false, 2, 0, ""},         // the text search passes tags
        {"x 1'234.50 and 7", "x", "'", ".", -1, 1, false, 234.5L, 0, ""},
        {"xx last 5", "LAST", ".", ",", -1, 0, true, 5, 0, ""},
        {"xx last 5", "LAST", ".", ",", -1, 0, false, 0, 2, ""},
        {"LAST <>ABC", "last", ".", ",", 0, 0, true, 0, 1, "<>abc"},  // snippets show the lowered page
        {"Kurs: -", "Kurs:", ".", ",", -1, 0, false, 0, 3, "-"},
        {"Kurs: " + std::string(300, '7'), "Kurs:", ".", ",", -1, 0, false, 0, 3, std::string(50, '7') + " [...]"},
        {"Kurs: abc", "Kurs:", ".", ",", -1, 0, false, 0, 1, ""},
        {"K\xDCRS: 3", "k\xFCrs:", ".", ",", -1, 0, true, 3, 0, ""},                // Windows-1252
        {"ST\xC3\x9C" "CK 4", "st\xC3\xBC" "ck", ".", ",", -1, 0, true, 4, 0, ""},  // UTF-8
    };
    for (const SearchCase& c : cases) {
        // Status and error start at values that no row expects, so each row proves the search
        // writes both, including the empty error on success.
        int status = -1;
        std::string error = "stale";
        const long double v =
            c.tags < 0 ? SearchQuotationTextPage(c.page, c.key, c.thousands, c.decimal, c.numbers, c.ignoreCase,
                                                 status, error)
                       : SearchQuotationSemiHtmlPage(c.page, c.key, c.thousands, c.decimal, c.tags, c.numbers,
                                                     c.ignoreCase, status, error);
        EXPECT_EQ(status, c.status) << c.page;
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 1e-9) << c.page;
        EXPECT_EQ(error, c.error) << c.page;
    }
}

TEST(TextSearch, ReadsPageFiles) {
    ExtractionScratch dir;
    // The explicit length 18 keeps both NUL bytes, which the constructor from a plain literal
    // would stop at: 5 for the key, 1, 3 for the tag, 1, and 8 for " 1.234,5", read as 1234.5 with
    // "." for thousands and "," for decimal.
    const auto page = dir.Write("page.txt", std::string("Kurs:\0<b>\0 1.234,5", 18));
    int status = -1;
    std::string error;
    EXPECT_NEAR(static_cast<double>(SearchQuotationText(page, "Kurs:", ".", ",", 0, false, status, error)), 1234.5,
                1e-9);
    EXPECT_EQ(status, 0);
    const auto semi = dir.Write("semi.txt", "Kurs:<>1,5");
    // The key is lower case and the page is not, so this value is found only because ignoreCase is
    // true.
    EXPECT_NEAR(static_cast<double>(SearchQuotationSemiHtml(semi, "kurs:", ".", ",", 1, 0, true, status, error)),
                1.5, 1e-9);
    // A file that does not exist throws PageFileError from both readers instead of setting a
    // status.
    EXPECT_THROW(SearchQuotationText(dir.Path("gone"), "Kurs:", ".", ",", 0, false, status, error), PageFileError);
    EXPECT_THROW(SearchQuotationSemiHtml(dir.Path("gone"), "Kurs:", ".", ",", 0, 0, false, status, error),
                 PageFileError);
}

TEST(TextFold, LowersWindows1252AndUtf8Letters) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {"\xC4\xD6\xDC\xC0\xDE", "\xE4\xF6\xFC\xE0\xFE"},               // Windows-1252 umlauts and more
        {"\x8A\x8C\x8E\x9F\xD7", "\x9A\x9C\x9E\xFF\xD7"},               // Š Œ Ž Ÿ, and × has no case
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},       // the same in UTF-8
        {"\xC5\xA0\xC5\xB8", "\xC5\xA1\xC3\xBF"},                       // Š Ÿ in UTF-8
        {"\xE3\x81\x82\xC3\x97", "\xE3\x81\x82\xC3\x97"},               // other UTF-8 stays
        {"\xC3", "\xE3"},                                               // a lone lead byte is Windows-1252
    };
    // Every byte must match, so a letter left unfolded or a byte changed in a multi-byte sequence
    // fails the row.
    for (const Case& c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << c.in;
}

}  // namespace
