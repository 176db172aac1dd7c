#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/Kurs.h"
#include "retrieval/MonthNames.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/RegExpRule.h"
#include "support/ExtractionScratch.h"
#include "support/RegExpClock.h"

using tw::DateTime;

namespace {

RegExpGroups Translate(std::string& rule, const char* decimal = ",", const char* thousands = ".") {
    RegExpGroups g;
    BuildImportFormatRegExp(rule, g, decimal, thousands);
    return g;
}

TEST(RuleTranslation, CountsUnescapedParens) {
    const std::string text = "a(b\\(c((";
    struct Case {
        std::ptrdiff_t position;
        int count;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {4, 1}, {6, 2}, {7, 3}, {100, 3}};
    for (const Case& c : cases) EXPECT_EQ(CountUnescapedParens(text, c.position), c.count) << c.position;
    EXPECT_EQ(CountUnescapedParens("", 5), 0);
}

TEST(RuleTranslation, NumbersTheGroupsOfThePlaceholders) {
    struct Case {
        std::string rule;
        RegExpGroups expected;
    };
    const auto g = [](auto set) {
        RegExpGroups r;
        set(r);
        return r;
    };
    const Case cases[] = {
        {"Last: [&quotation_close] on [&day].[&month].[&year]", g([](RegExpGroups& r) {
             r.close = 1;
             r.day = 2;
             r.month = 3;
             r.year = 4;
         })},
        {"(x)[&quotation_close]", g([](RegExpGroups& r) { r.close = 2; })},
        {"\\([&quotation_close]\\)", g([](RegExpGroups& r) { r.close = 1; })},
        {"((a)(?:b))[&quotation_close]", g([](RegExpGroups& r) { r.close = 4; })},  // every "(" counts
        {"[&dummyvalue] [&quotation_close] [&dummyvalue] [&volume]", g([](RegExpGroups& r) {
             r.close = 2;
             r.volume = 4;
         })},
        {"[&quotation_close] [&quotation_close] [&volume]", g([](RegExpGroups& r) {
             r.close = 1;  // only the first occurrence is numbered, though both become groups
             r.volume = 2;
         })},
        {"[&hour]:[&minute] [&quotation_open]/[&quotation_high]/[&quotation_low]", g([](RegExpGroups& r) {
             r.hour = 1;
             r.minute = 2;
             r.open = 3;
             r.high = 4;
             r.low = 5;
         })},
        {"[&symbol] [&name] [&unknown] [&", RegExpGroups{}},
    };
    for (const Case& c : cases) {
        std::string rule = c.rule;
        EXPECT_EQ(Translate(rule), c.expected) << c.rule;
    }
}

TEST(RuleTranslation, ReplacesThePlaceholdersByGroups) {
    struct Case {
        std::string rule;
        std::string expected;
    };
    const Case cases[] = {
        {"[&quotation_close]", "([0-9.,]+)"},
        {"[&quotation_open][&quotation_high][&quotation_low][&volume]",
         "([0-9.,]+|N/A|n/a)([0-9.,]+|N/A|n/a)([0-9.,]+|N/A|n/a)([0-9.,]+|N/A|n/a)"},
        {"[&dummyvalue]", "([-+0-9.,]+|N/A|n/a)"},
        {"[&day].[&year] [&hour]:[&minute]", "[ ]*([0-9]{1,2}).([0-9]{2,4}) [ ]*([0-9]{1,2}):([0-9]{1,2})"},
        {"[&symbol]: [&quotation_close] [&quotation_close]", "[&symbol]: ([0-9.,]+) ([0-9.,]+)"},
    };
    for (const Case& c : cases) {
        std::string rule = c.rule;
        Translate(rule);
        EXPECT_EQ(rule, c.expected) << c.rule;
    }
    std::string month = "[&month]";
    Translate(month);
    EXPECT_TRUE(month.starts_with("([0-9]{1,2}|jan|january|januar|janeiro|feb|")) << month;
    EXPECT_TRUE(month.ends_with("|dec|dez|december|dezember|dezembro)")) << month;
    // A separator that looks like a placeholder is not expanded.
    std::string odd = "[&quotation_close]";
    Translate(odd, "[&day]", "'");
    EXPECT_EQ(odd, "([0-9'[&day]]+)");
}

TEST(MonthNames, FirstNameThatTheTextBegins) {
    struct Case {
        std::string text;
        int month;
    } cases[] = {
        {"jan", 1},           {"FEV", 2},          {"M\xE4rz", 3},      {"M\xC4RZ", 3},
        {"m\xC3\xA4rz", 3},   {"M\xC3\x84R", 3},   {"Mar\xE7o", 3},     {"mar\xC3\xA7o", 3},
        {"MARCH", 3},         {"ju", 6},           {"ma", 3},           {"Okt", 10},
        {"out", 10},          {"dezembro", 12},    {"Dez", 12},         {"xyz", 0},
        {"", 0},              {"januaryy", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MonthFromName(c.text), c.month) << c.text;
}

struct Extraction {
    bool ok = false;
    int status = -1;
    std::string error;
    int matchStart = -2;
    int matchLength = -2;
    CKurs quotation;
};

Extraction Extract(const std::string& page, std::string rule, bool ignoreCase = true, bool required = true,
                   const char* thousands = ".", const char* decimal = ",",
                   const DateTime& reference = DateTime(2015, 3, 5, 10, 7, 33)) {
    Extraction e;
    e.quotation.m_date = reference;
    e.quotation.m_dOpen = e.quotation.m_dClose = 99;
    RegExpGroups g;
    BuildImportFormatRegExp(rule, g, decimal, thousands);
    e.ok = RegExpGetQuotation(page, e.quotation, rule, g, ignoreCase, required, e.matchStart, e.matchLength,
                              thousands, decimal, e.status, e.error);
    return e;
}

TEST(RegExpExtraction, ValueDateAndTime) {
    const Extraction e = Extract("<td>Last: 12,50 on 02.03.2015 at 17:45</td>",
                                 "Last: [&quotation_close] on [&day].[&month].[&year] at [&hour]:[&minute]");
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.error, "");
    EXPECT_DOUBLE_EQ(e.quotation.m_dClose, 12.5);
    EXPECT_DOUBLE_EQ(e.quotation.m_dOpen, 0);
    EXPECT_TRUE(e.quotation.m_date == DateTime(2015, 3, 2, 17, 45, 0));
    EXPECT_EQ(e.matchStart, 4);
    EXPECT_EQ(e.matchLength, 34);
}

TEST(RegExpExtraction, DateWithoutTimeKeepsTheReferenceTimeOfDay) {
    const Extraction e = Extract("Close 7 (5 Jan 15)", "Close [&quotation_close] \\([&day] [&month] [&year]\\)");
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_TRUE(e.quotation.m_date == DateTime(2015, 1, 5, 10, 7, 0));  // seconds are dropped
}

TEST(RegExpExtraction, MonthNamesAndYears) {
    struct Case {
        std::string page;
        DateTime date;
    } cases[] = {
        {"1 M\xE4rz 2015: 5", DateTime(2015, 3, 1, 10, 7, 0)},
        {"1 m\xC3\xA4rz 2015: 5", DateTime(2015, 3, 1, 10, 7, 0)},
        {"1 M\xC3\x84RZ 2015: 5", DateTime(2015, 3, 1, 10, 7, 0)},
        {"1 MARCH 2015: 5", DateTime(2015, 3, 1, 10, 7, 0)},
        {"1 3 2015: 5", DateTime(2015, 3, 1, 10, 7, 0)},
        {"2 dezembro 07: 5", DateTime(2007, 12, 2, 10, 7, 0)},
        {"2 Okt 98: 5", DateTime(1998, 10, 2, 10, 7, 0)},
        {"2 out 150: 5", DateTime(2050, 10, 2, 10, 7, 0)},
        {"2 13 2015: 5", DateTime(2015, 3, 2, 10, 7, 0)},  // no month 13: the reference month stays
    };
    for (const Case& c : cases) {
        const Extraction e = Extract(c.page, "[&day] [&month] [&year]: [&quotation_close]");
        ASSERT_TRUE(e.ok) << c.page << ": " << e.error;
        EXPECT_TRUE(e.quotation.m_date == c.date) << c.page << " gave " << e.quotation.m_date.Format("%F %T");
    }
}

TEST(RegExpExtraction, ImpossibleDatesAreInvalidNotCarried) {
    const Extraction feb30 = Extract("30.02.2015 5", "[&day].[&month].[&year] [&quotation_close]");
    EXPECT_TRUE(feb30.ok);
    EXPECT_FALSE(feb30.quotation.m_date.IsValid());
    const Extraction hour24 = Extract("24:00 5", "[&hour]:[&minute] [&quotation_close]");
    EXPECT_TRUE(hour24.ok);
    EXPECT_FALSE(hour24.quotation.m_date.IsValid());
}

TEST(RegExpExtraction, AMonthNameOutsideTheTableKeepsTheMonth) {
    CKurs q(DateTime(2015, 6, 9), 0);
    RegExpGroups g;
    g.day = 1;
    g.month = 2;
    g.close = 3;
    int start = 0, length = 0, status = -1;
    std::string error;
    ASSERT_TRUE(RegExpGetQuotation("4 Brumaire 8", q, "(\\d+) (\\w+) (\\d+)", g, false, true, start, length, ".", ",",
                                   status, error));
    EXPECT_TRUE(q.m_date == DateTime(2015, 6, 4));
}

TEST(RegExpExtraction, NotAvailableValuesStayZero) {
    for (const char* page : {"N/A 5", "n/a 5"}) {
        const Extraction e = Extract(page, "[&quotation_open] [&quotation_close]", false);
        EXPECT_TRUE(e.ok) << page;
        EXPECT_DOUBLE_EQ(e.quotation.m_dOpen, 0) << page;
        EXPECT_DOUBLE_EQ(e.quotation.m_dClose, 5) << page;
    }
    const Extraction mixed = Extract("N/a 5", "[&quotation_open] [&quotation_close]", true);
    EXPECT_FALSE(mixed.ok);
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.error, "N/a");
}

TEST(RegExpExtraction, AnOptionalValueGroupThatTookNoPartStaysZero) {
    CKurs q(DateTime(2015, 6, 9), 0, 7);
    RegExpGroups g;
    g.open = 1;
    g.close = 2;
    int start = 0, length = 0, status = -1;
    std::string error;
    ASSERT_TRUE(RegExpGetQuotation("Close: 5", q, "(?:Open: ([0-9]+) )?Close: ([0-9]+)", g, false, true, start,
                                   length, ".", ",", status, error))
        << error;
    EXPECT_DOUBLE_EQ(q.m_dOpen, 0);
    EXPECT_DOUBLE_EQ(q.m_dClose, 5);
    // A close group that took no part has no number to read.
    g.close = 1;
    g.open = -1;
    EXPECT_FALSE(RegExpGetQuotation("Close: 5 (x)", q, "(?:Close: (9))?.*(x)", g, false, true, start, length, ".",
                                    ",", status, error));
    EXPECT_EQ(status, 1);
}

TEST(RegExpExtraction, StatusCodes) {
    struct Case {
        std::string page;
        std::string rule;
        bool required;
        int status;
        std::string error;
    };
    const std::string digits(300, '1');
    const Case cases[] = {
        {"Price: 5", "Last: [&quotation_close]", true, 1, "No RegExp match found for 'Last: ([0-9.,]+)'"},
        {"Price: " + digits, "Price: [&quotation_close]", true, 3, std::string(50, '1') + " [...]"},
        {"Price: 5", "([&quotation_close]", true, 4, ""},
        {"ab", "(a)(b)", true, 5, "Quotation match place holder missing!"},
        {std::string(20, 'a'), std::string(20 * 3, ' '), true, 1,
         "RegExp output vector has space for only 19 captured substrings"},
    };
    for (Case c : cases) {
        if (c.rule.starts_with(' ')) {
            c.rule.clear();
            for (int i = 0; i < 20; ++i) c.rule += "(a)";
        }
        const Extraction e = Extract(c.page, c.rule, true, c.required);
        EXPECT_FALSE(e.ok) << c.rule;
        EXPECT_EQ(e.status, c.status) << c.rule;
        if (c.status == 4) {
            EXPECT_TRUE(e.error.starts_with("RegExp compilation failed at pos. ")) << e.error;
        } else {
            EXPECT_EQ(e.error, c.error) << c.rule;
        }
    }
    const Extraction longRule = Extract("Price: 5", std::string(400, 'z') + "[&quotation_close]");
    EXPECT_EQ(longRule.status, 1);
    EXPECT_EQ(longRule.error.size(), 259u);  // error texts keep to the size of the program's buffers
    const Extraction optional = Extract("ab", "(a)(b)", true, false);
    EXPECT_TRUE(optional.ok);  // the test dialog does not require a close group
}

TEST(RegExpExtraction, AGroupBeyondTheMatchGivesStatus5) {
    CKurs q(DateTime(2015, 6, 9), 0);
    RegExpGroups g;
    g.close = 3;
    int start = 0, length = 0, status = -1;
    std::string error;
    EXPECT_FALSE(RegExpGetQuotation("a1", q, "(a)(1)", g, false, true, start, length, ".", ",", status, error));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(error, "RegExp Match index doesn't exist (max match index = 2).");
}

TEST(RegExpExtraction, ACatastrophicRuleEndsAsAFailedMatch) {
    const std::string page(100000, 'x');
    CKurs q;
    RegExpGroups g;
    g.close = 1;
    int start = 0, length = 0, status = -1;
    std::string error;
    EXPECT_FALSE(RegExpGetQuotation(page, q, "(x+x+)+\\d", g, false, true, start, length, ".", ",", status, error));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(error.starts_with("RegExp matching error ")) << error;
}

// The library's match limit holds per start position: a rule that backtracks a little at every position of a
// large page stays below it everywhere. The search's budget ends it, and the update or the dialog says why.
TEST(RegExpExtraction, ARuleThatBacktracksAtEveryPositionEndsWithinItsBudget) {
    const std::string page = tw::test::BacktrackingPage(60000);
    std::string rule = tw::test::kBacktrackingRule;
    RegExpGroups g;
    BuildImportFormatRegExp(rule, g, ",", ".");
    CKurs q;
    int start = 0, length = 0, status = -1;
    std::string error;
    {
        const tw::test::RegExpClock clock(std::chrono::seconds(1));
        EXPECT_FALSE(RegExpGetQuotation(page, q, rule, g, true, true, start, length, ".", ",", status, error));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, "RegExp search stopped after 10 seconds: the rule needs too much backtracking on this page!");
    }
    const RegExpBudget stopped(RegExpBudget::kAllowance, [] { return true; });
    EXPECT_FALSE(RegExpGetQuotation(page, q, rule, g, true, true, start, length, ".", ",", status, error, stopped));
    EXPECT_EQ(error, "RegExp search cancelled!");
}

// A search goes through the page in stretches of start positions; it finds the match one call over the whole
// page finds, wherever the stretches end.
TEST(RegExpExtraction, ASearchInStretchesFindsTheLeftmostMatch) {
    const tw::test::RegExpClock stillClock(std::chrono::milliseconds(0));
    std::string page(200000, '.');
    page.replace(767, 4, "ABBC");          // across the end of the second stretch
    page.replace(1791, 2, "XY");           // a lookbehind at the end of the third
    page.replace(150000, 9, "\nKurs: 42");  // a line start far in
    page.replace(199990, 4, "Kurs");       // after the start offset given
    struct Case {
        const char* pattern;
        std::size_t from;
        std::size_t start;  // RegExpRule::kUnset: no match
    };
    const Case cases[] = {
        {"AB+C", 0, 767},
        {"(?<=X)Y", 0, 1792},
        {"^Kurs: ([0-9]+)", 0, 150001},
        {"Kurs", 150002, 199990},
        {"Kurs: 43", 0, RegExpRule::kUnset},
        {"\\GY", 0, RegExpRule::kUnset},  // anchored at the start offset: one start position only
    };
    for (const Case& c : cases) {
        int offset = 0;
        std::string message;
        const auto rule = RegExpRule::Compile(c.pattern, false, offset, message);
        ASSERT_NE(rule, nullptr) << message;
        const int rc = rule->MatchFrom(page, c.from);
        EXPECT_EQ(rc > 0 ? rule->Start(0) : RegExpRule::kUnset, c.start) << c.pattern;
        if (c.start == RegExpRule::kUnset) {
            EXPECT_EQ(rc, -1) << c.pattern;
        }
    }
}

TEST(RegExpExtraction, LineAnchorsWorkOverThePage) {
    const Extraction e = Extract("x\nClose 3\n", "^Close [&quotation_close]$", false);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_DOUBLE_EQ(e.quotation.m_dClose, 3);
    EXPECT_EQ(e.matchStart, 2);
}

TEST(RegExpExtraction, FromAPageFile) {
    ExtractionScratch dir;
    std::string rule = "Last:\\s+[&quotation_close]";
    RegExpGroups g;
    BuildImportFormatRegExp(rule, g, ",", ".");
    CKurs q;
    int start = 0, length = 0, status = -1;
    std::string error;
    const auto page = dir.Write("page.txt", std::string("Last:\0 1.234,5", 14));  // NUL reads as a blank
    EXPECT_TRUE(RegExpGetQuotationFile(page, q, rule, g, false, start, length, ".", ",", status, error)) << error;
    EXPECT_DOUBLE_EQ(q.m_dClose, 1234.5);

    RegExpGroups noClose;
    EXPECT_FALSE(RegExpGetQuotationFile(page, q, "Last", noClose, false, start, length, ".", ",", status, error));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(error, "Quotation match place holder missing!");

    EXPECT_FALSE(
        RegExpGetQuotationFile(dir.Path("gone.txt"), q, rule, g, false, start, length, ".", ",", status, error));
    EXPECT_EQ(status, 6);
    EXPECT_TRUE(error.starts_with("RegExpGetQuotationFile error reading file '")) << error;
}

TEST(RegExpMatchGroupTest, HandsBackOneGroup) {
    std::string text;
    int start = 0, length = 0, status = -1;
    std::string error;
    EXPECT_TRUE(RegExpMatchGroup("xx Kurs: 12,5 EUR", "kurs: ([0-9,]+)", true, 1, text, start, length, status, error));
    EXPECT_EQ(text, "12,5");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 10);

    EXPECT_FALSE(RegExpMatchGroup("Kurs: 12", "Kurs: ([0-9,]+)", false, 2, text, start, length, status, error));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(error, "RegExp Match index doesn't exist (max match index = 1).");

    EXPECT_FALSE(RegExpMatchGroup("Kurs: 12", "kurs: ([0-9,]+)", false, 1, text, start, length, status, error));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text, "");
}

TEST(RegExpEscaping, ImportSymbolsMatchLiterally) {
    struct Case {
        std::string symbol;
        std::string line;
        bool matches;
    } cases[] = {
        {"BRK.A", "BRK.A;05-01-2015;2.5", true},
        {"BRK.A", "BRKXA;05-01-2015;2.5", false},
        {"A(B", "A(B;05-01-2015;2.5", true},
        {"^$|*+?{}[]\\ #", "^$|*+?{}[]\\ #;05-01-2015;2.5", true},
    };
    for (const Case& c : cases) {
        std::string expr = "[&symbol];[&day]-[&month]-[&year];[&quotation_close]";
        RegExpGroups g;
        BuildImportFormatRegExp(expr, g, ".", "'");
        ReplaceImportSymbol(expr, c.symbol);
        EXPECT_EQ(g.close, 4) << c.symbol;
        CKurs q;
        int start = 0, length = 0, status = -1;
        std::string error;
        const bool ok = RegExpGetQuotation(c.line, q, expr, g, false, true, start, length, "'", ".", status, error);
        EXPECT_EQ(ok, c.matches) << c.symbol << ": " << error;
        if (c.matches) {
            EXPECT_DOUBLE_EQ(q.m_dClose, 2.5) << c.symbol;
        }
    }
}

}  // namespace
