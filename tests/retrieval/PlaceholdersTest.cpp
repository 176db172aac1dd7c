/*
 * Checks how template texts are expanded. Item placeholders insert an item's name, its symbol or a
 * part of the symbol, optionally with regular-expression characters escaped, and the result is cut
 * at a buffer size. Date placeholders write the parts of a date. With a positive offset they first
 * move the date back by that many days, hours or minutes, depending on which placeholders the
 * template holds, and the moved date is handed back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "retrieval/Placeholders.h"

using tw::DateTime;

namespace {

// A template, the item's name and symbol and the escape flag, with the expected text and whether
// anything was replaced.
struct ItemCase {
    std::string templ;
    std::string name;
    std::string symbol;
    bool escape;
    std::string expected;
    bool replaced;
};

TEST(ItemPlaceholders, ReplaceNameSymbolAndSymbolParts) {
    // A part is written "[&symbol(start,length]", with start and length counting bytes from 0. A
    // length past the end is clipped, so (4,10) on "ABCDE" gives "E", and a start past the end
    // gives nothing.
    const ItemCase cases[] = {
        {"q=[&symbol]&n=[&name]&s=[&symbol]", "Acme", "ACM", false, "q=ACM&n=Acme&s=ACM", true},
        {"no placeholders", "Acme", "ACM", true, "no placeholders", false},
        {"[&symbol]", "", "A(B)", true, "A\\(B\\)", true},
        {"[&symbol]", "", "C:\\x", true, "C:\\\\x", true},
        {"[&symbol]", "", "A.B*+?{}|", true, "A.B*+?{}|", true},  // only \ ^ $ ( ) [ ] are escaped
        {"[&name]", "^a$[b]", "", true, "\\^a\\$\\[b\\]", true},
        {"[&name]", "^a$[b]", "", false, "^a$[b]", true},
        {"[&symbol(1,2]", "", "ABCDE", false, "BC", true},
        {"[&symbol(4,10]", "", "ABCDE", false, "E", true},
        {"[&symbol(9,2]", "", "ABCDE", false, "", true},
        {"[&symbol(2]", "", "ABCDE", false, "", true},     // no comma: nothing
        {"[&symbol(0,3)]", "", "ABCDE", false, "ABC", true},
        {"<[&symbol(0,3]>", "", "ABCDE", false, "<ABC>", true},
        {"[&symbol( -2, 2]", "", "ABCDE", false, "AB", true},  // a negative start counts as 0
        {"[&symbol(1,-1]", "", "ABCDE", false, "", true},
        {"[&symbol(1", "", "ABCDE", false, "[&symbol(1", false},  // never closed
        {"[&symbol(0,2]", "", "A(B", true, "A\\", true},         // a part of the escaped symbol
        {"[&symbol(1]x,2", "", "ABCDE", false, "BCx,2", true},  // the comma may follow the "]"
        {"[&symbol(0,1][&symbol(2,1]", "", "ABCDE", false, "AC", true},
    };
    for (const ItemCase& c : cases) {
        // The destination starts with other text: each call replaces it, also when the template
        // holds no placeholder.
        std::string dest = "garbage";
        EXPECT_EQ(ExpandItemPlaceholders(c.templ, dest, c.name, c.symbol, c.escape), c.replaced) << c.templ;
        EXPECT_EQ(dest, c.expected) << c.templ;
    }
}

TEST(ItemPlaceholders, InsertedTextIsNeverExpandedAgain) {
    std::string dest;
    EXPECT_TRUE(ExpandItemPlaceholders("[&name]-[&name]", dest, "[&name]", "S", false));
    EXPECT_EQ(dest, "[&name]-[&name]");
    EXPECT_TRUE(ExpandItemPlaceholders("[&symbol]/[&name]", dest, "[&symbol]", "[&name][&symbol(0,1]", false));
    EXPECT_EQ(dest, "[&name][&symbol(0,1]/[&symbol]");
}

TEST(ItemPlaceholders, LongResultsAreCutAtTheBufferSize) {
    std::string dest;
    const std::string longName(2000, 'n');
    ExpandItemPlaceholders("[&name]", dest, longName, "", false);
    EXPECT_EQ(dest.size(), kUrlTextMax);
    // The sixth argument sets the bound in place of kUrlTextMax.
    ExpandItemPlaceholders("x[&name]", dest, longName, "", false, kTextBeforeValueMax);
    EXPECT_EQ(dest.size(), kTextBeforeValueMax);
    // A name of a megabyte in hundreds of places stays bounded in time and memory.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "[&name]";
    ExpandItemPlaceholders(many, dest, std::string(1 << 20, 'm'), "", false);
    EXPECT_EQ(dest.size(), kUrlTextMax);
    // The cut never splits a UTF-8 character.
    ExpandItemPlaceholders(std::string(kUrlTextMax - 1, 'a') + "[&name]", dest, "\xC3\xA4", "", false);
    EXPECT_EQ(dest, std::string(kUrlTextMax - 1, 'a'));
}

// A date, an offset and a template, with the text expected and the date that the call leaves
// behind.
struct DateCase {
    DateTime date;
    int offset;
    std::string templ;
    std::string expected;
    DateTime movedTo;
};

TEST(DatePlaceholders, EveryPlaceholderAndTheOffsets) {
    const DateTime march1(2016, 3, 1, 10, 5, 0);
    const DateTime sunday(2016, 3, 6, 12, 0, 0);
    const DateTime october(2016, 10, 15, 8, 9, 0);  // a Saturday
    // An offset moves the date only once, and only where the template names the day (the weekday
    // counts too), else the hour, else the minute. Zero and negative offsets leave the date as it
    // is. March 1 of 2016 less one day is February 29, and Sunday March 6 less one day is
    // Saturday, weekday 6. An invalid date writes -1 for each number and no month name.
    const DateCase cases[] = {
        {march1, 0, "[&y]-[&m]-[&d] [&h]:[&min] [&dw]", "2016-03-01 10:05 2", march1},
        {march1, 1, "[&y][&m][&d]", "20160229", DateTime(2016, 2, 29, 10, 5, 0)},
        {march1, 1, "[&m]/[&y]", "03/2016", march1},  // no day placeholder: no move
        {march1, 1, "[&h]:[&min]", "09:05", DateTime(2016, 3, 1, 9, 5, 0)},
        {march1, 10, "[&min]", "55", DateTime(2016, 3, 1, 9, 55, 0)},
        {march1, 1, "[&h] [&d]", "10 29", DateTime(2016, 2, 29, 10, 5, 0)},  // "[&d]" has its turn first
        {march1, 1, "[&d]-[&d]", "29-29", DateTime(2016, 2, 29, 10, 5, 0)},  // moved once
        {march1, 1, "[&mstr_long] [&d]", "february 29", DateTime(2016, 2, 29, 10, 5, 0)},
        {march1, -3, "[&d]", "01", march1},
        {sunday, 0, "[&dw]", "0", sunday},
        {sunday, 1, "[&dw]", "6", DateTime(2016, 3, 5, 12, 0, 0)},
        {sunday, 0, "[&mstr.de] [&mstr_long.de] [&mstr_long.pt]", "m\xC3\xA4r m\xC3\xA4rz marco", sunday},
        {october, 0, "[&mstr]|[&mstr.de]|[&mstr.pt]|[&mstr_long]|[&mstr_long.de]|[&mstr_long.pt]",
         "oct|okt|out|october|oktober|outubro", october},
        {october, 0, "[&dw][&m][&mstr][&min]", "610oct09", october},  // told apart exactly
        {DateTime::Invalid(), 0, "[&d].[&m].[&y] [&h]:[&min] [&dw] <[&mstr]>", "-1.-1.-1 -1:-1 -1 <>",
         DateTime::Invalid()},
    };
    for (const DateCase& c : cases) {
        // A copy, as the call may move the date it is given.
        DateTime date = c.date;
        std::string dest;
        EXPECT_TRUE(ExpandDatePlaceholders(c.templ, dest, date, c.offset)) << c.templ;
        EXPECT_EQ(dest, c.expected) << c.templ;
        // Validity is compared first, and == is used only between valid dates.
        EXPECT_EQ(date.IsValid(), c.movedTo.IsValid()) << c.templ;
        if (c.movedTo.IsValid()) {
            EXPECT_TRUE(date == c.movedTo) << c.templ << " " << date.Format("%F %T");
        }
    }
}

TEST(DatePlaceholders, WithoutPlaceholdersTheTextIsCopied) {
    DateTime date(2016, 3, 1);
    std::string dest;
    // Neither "[&symbol]" nor the upper-case "[&D]" is a date placeholder, so the call reports
    // false and the offset of 1 moves nothing.
    EXPECT_FALSE(ExpandDatePlaceholders("http://x/?s=[&symbol]&q=[&D]", dest, date, 1));
    EXPECT_EQ(dest, "http://x/?s=[&symbol]&q=[&D]");
    EXPECT_TRUE(date == DateTime(2016, 3, 1));
}

TEST(DatePlaceholders, AnInvalidDateThatMovesBecomesValid) {
    DateTime date = DateTime::Invalid();
    std::string dest;
    // Moving one day back from an invalid date gives 1899-12-29, and the date is valid afterwards.
    ExpandDatePlaceholders("[&y]-[&m]-[&d]", dest, date, 1);
    EXPECT_EQ(dest, "1899-12-29");
    EXPECT_TRUE(date.IsValid());
}

TEST(DatePlaceholders, NowTakesTheGivenTimeAndLeavesItAlone) {
    const DateTime now(2020, 1, 1, 0, 30, 0);
    std::string dest;
    // The given moment is half an hour into 2020, so one day back crosses into December of 2019.
    EXPECT_TRUE(ExpandDatePlaceholdersNow("[&y][&m][&d]", dest, 1, now));
    EXPECT_EQ(dest, "20191231");
}

}  // namespace
