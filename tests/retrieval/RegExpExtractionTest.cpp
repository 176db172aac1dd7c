#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "model/Kurs.h"
#include "platform/Spawn.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/ImportFormat.h"
#include "retrieval/MatchProcess.h"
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

// However late in the page the costly part comes, the allowance and a stop end the search soon after their
// time (well within a second; the bound leaves room for a loaded machine), with their reason, and not as a
// plain failure once the backtracking is through; also where the rule begins with plain text, or where an
// alternative without that text is the costly one.
TEST(RegExpExtraction, TheAllowanceAndAStopEndASearchInTheMidstOfItsCostlyPart) {
    using Clock = std::chrono::steady_clock;
    const std::string page = tw::test::LateBacktrackingPage(300'000, 80'000);
    constexpr auto kDue = std::chrono::milliseconds(100);
    for (const std::string& written : {std::string(tw::test::kBacktrackingRule),
                                       "<>Zelle " + std::string(tw::test::kBacktrackingRule),
                                       "Preis: [&quotation_close]|" + std::string(tw::test::kBacktrackingRule)}) {
        std::string rule = written;
        const RegExpGroups g = Translate(rule);
        for (const int code : {RegExpRule::kTimedOut, RegExpRule::kCancelled}) {
            const Clock::time_point due = Clock::now() + kDue;
            const RegExpBudget budget =
                code == RegExpRule::kTimedOut
                    ? RegExpBudget(kDue)
                    : RegExpBudget(RegExpBudget::kAllowance, [due] { return Clock::now() >= due; });
            CKurs q;
            int start = 0, length = 0, status = -1;
            std::string error;
            EXPECT_FALSE(
                RegExpGetQuotation(page, q, rule, g, true, true, start, length, ".", ",", status, error, budget));
            const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due);
            EXPECT_EQ(status, 1) << written;
            EXPECT_EQ(error, RegExpStopText(code, budget)) << written;
            EXPECT_LT(late, tw::test::kStoppedSearchBound) << written << ": " << error;
        }
    }
}

// Whatever the shape of a rule and wherever its cost lies (in one start position, behind a character of
// several bytes, in an alternative that a class or a callout's text hides, in a rule that forbids the JIT or the
// library's start-up optimisations, in a class of many Unicode properties that a possessive repeat of the
// interpreter runs over the whole page from every start), a stop ends its search soon after it is asked, and so
// does its allowance.
TEST(RegExpExtraction, AStopEndsASearchWhateverTheRulesShape) {
    using Clock = std::chrono::steady_clock;
    const std::string cells = tw::test::BacktrackingPage(80'000);
    std::string tableCells;
    while (tableCells.size() < 600'000) tableCells += "<td>1,23</td>";
    tableCells += "!Kurs";
    const std::string plain(200'000, 'x');
    const std::string as = std::string(64u << 20, 'a') + "b!Xxcz";
    const std::string xs = std::string(1u << 20, 'x') + "z";
    std::string greek;
    for (int i = 0; i < 100; ++i) greek += "\\p{Greek}";
    const std::string large = std::string(2'000'000, 'a') + " z";
    struct Case {
        std::string rule;
        const std::string& page;
    };
    const Case cases[] = {
        // The first start runs the rest of the page once for every count of the short repeat before the run.
        {"a{0,255}[^b]*b!(?:Y|Z)", as},
        {"(*UTF)€?(<>[^<]*)*Kurs: ([0-9.,]+)", cells},
        {"<>Zelle +(<>[^<]*)*Kurs: ([0-9.,]+)", cells},
        {"A(?C{(})|(<>[^<]*)*Kurs: ([0-9.,]+)", cells},
        {"Q[[:]|(<>[^<]*)*Kurs: ([0-9.,]+)|[[:]]x", cells},
        {"(?C1)(<>[^<]*)*(?C'Kurs')Kurs: ([0-9.,]+)", cells},
        {"^(?:<td>(?=[^!]*+!)[^<]*+</td>)*+Kurs", tableCells},
        {"(?:<td>(?=[^!]*+!)[^<]*+</td>)*+Kurs", tableCells},
        {"(*NO_JIT)(?:.?){23}.{23}[!?]", plain},
        {"(*NO_START_OPT)[^<]*[<]z", xs},
        {"(*NO_JIT)[^" + greek + "]++z", large},
    };
    constexpr auto kDue = std::chrono::milliseconds(100);
    for (const Case& c : cases) {
        const std::string shape = c.rule.substr(0, 60) + " on " + std::to_string(c.page.size()) + " bytes";
        int offset = 0;
        std::string message;
        const auto rule = RegExpRule::Compile(c.rule, false, offset, message);
        ASSERT_NE(rule, nullptr) << shape << ": " << message;
        for (const int code : {RegExpRule::kCancelled, RegExpRule::kTimedOut}) {
            const Clock::time_point due = Clock::now() + kDue;
            const auto cancelled = [due] { return Clock::now() >= due; };
            const RegExpBudget budget = code == RegExpRule::kTimedOut
                                            ? RegExpBudget(kDue)
                                            : RegExpBudget(RegExpBudget::kAllowance, cancelled);
            EXPECT_EQ(rule->Match(c.page, budget), code) << shape;
            EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound) << shape;
        }
    }
}

// A stopped search takes its helper with it; the next search has one of its own and finds what it should.
TEST(RegExpExtraction, ASearchAfterAStoppedOneFindsItsMatch) {
    int offset = 0;
    std::string message;
    const auto costly = RegExpRule::Compile("(<>[^<]*)*Kurs: ([0-9.,]+)", false, offset, message);
    const auto quick = RegExpRule::Compile("Zelle", false, offset, message);
    ASSERT_TRUE(costly && quick);
    const std::string page = tw::test::BacktrackingPage(80'000);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(costly->Match(page, RegExpBudget(std::chrono::milliseconds(30))), RegExpRule::kTimedOut);
        ASSERT_EQ(quick->Match(page), 1);
        EXPECT_EQ(quick->Start(0), 2u);
    }
}

// A search whose helper program cannot be started, or ends before it answers, ends with its own text, as a
// search that could not be made, naming the helper and what happened: never as a failed match, never with
// another result.
TEST(RegExpExtraction, ASearchWhoseHelperCannotRunSaysSo) {
    ExtractionScratch dir;
    const std::filesystem::path quits = dir.Write("tw-match", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(quits, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(dir.Path("locked"));
    dir.Write("locked/tw-match", "#!/bin/sh\nexit 0\n");  // not executable
    struct HelperFolder {
        explicit HelperFolder(const std::filesystem::path& folder) { tw::SetHelperProgramFolder(folder); }
        ~HelperFolder() { tw::SetHelperProgramFolder(TW_BINARY_DIR "/src"); }
    };
    struct Case {
        std::filesystem::path folder;
        std::string says;
    };
    const Case cases[] = {
        {dir.Path("none"), "RegExp search failed: the search helper program '" + dir.Path("none/tw-match").string() +
                               "' could not be started (No such file or directory)!"},
        {dir.Path("locked"), "RegExp search failed: the search helper program '" +
                                 dir.Path("locked/tw-match").string() + "' could not be started (Permission denied)!"},
        {dir.Path(""), "RegExp search failed: the search helper program '" + dir.Path("tw-match").string() +
                           "' ended before it answered (exit code 3)!"},
    };
    // What a search says that finds no helper to serve it; its status is that of a search not made.
    const auto searchFails = [] {
        CKurs q;
        RegExpGroups g;
        g.close = 1;
        int start = 0, length = 0, status = -1;
        std::string error;
        EXPECT_FALSE(RegExpGetQuotation("Kurs 12", q, "Kurs ([0-9]+)", g, false, true, start, length, ".", ",",
                                        status, error));
        EXPECT_EQ(status, 1);
        return error;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const HelperFolder helpers(c.folder);
        EXPECT_EQ(searchFails(), c.says);
    }
    {
        // A path too long for the error text keeps its start and its end, and the text keeps its reason.
        const HelperFolder helpers(dir.Path(std::string(200, 'd')) / "libexec");
        const std::string error = searchFails();
        EXPECT_LE(error.size(), kExtractionErrorTextMax);
        EXPECT_TRUE(error.starts_with("RegExp search failed: the search helper program '" + dir.Path("").string()))
            << error;
        EXPECT_NE(error.find("dd\u2026dd"), std::string::npos) << error;
        EXPECT_TRUE(error.ends_with("/libexec/tw-match' could not be started (No such file or directory)!")) << error;
    }
    int offset = 0;
    std::string message;
    const auto rule = RegExpRule::Compile("Kurs ([0-9]+)", false, offset, message);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Match("Kurs 12"), 2) << "the build's own helper serves again";
}

// A helper missing at the program's first search is looked for again after that start failed: once the file is back
// beside the program, the next search finds its match; so it does after the file went and came back again. The
// failure names where it was looked for: both places at first, beside the program first; once it has been found,
// the place where it was.
TEST(RegExpExtraction, AHelperMissingAtTheFirstSearchServesOnceItIsBack) {
    // The program here is this test program: its helper lies beside it, else in the installed layout.
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tw-match";
    struct Missing {
        explicit Missing(const std::filesystem::path& path) : helper(path) {
            std::filesystem::remove(helper);
            tw::SetHelperProgramFolder({});
            MatchProcess::EndIdleForTesting();
        }
        ~Missing() {
            std::filesystem::remove(helper);
            tw::SetHelperProgramFolder(TW_BINARY_DIR "/src");
            MatchProcess::EndIdleForTesting();
        }
        void Back() const { std::filesystem::create_symlink(TW_BINARY_DIR "/src/tw-match", helper); }
        void Gone() const {
            std::filesystem::remove(helper);
            MatchProcess::EndIdleForTesting();
        }
        std::filesystem::path helper;
    };
    int offset = 0;
    std::string message;
    const auto rule = RegExpRule::Compile("Kurs ([0-9]+)", false, offset, message);
    ASSERT_NE(rule, nullptr);
    const Missing helper(beside);
    ASSERT_FALSE(std::filesystem::exists(beside.parent_path().parent_path() / "libexec/tickwise/tw-match"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "missing at the first search" : "gone after a search");
        EXPECT_EQ(rule->Match("Kurs 12"), RegExpRule::kSearchFailed);
        // The paths whole, or cut in their middle where the build lies deep.
        const std::string& why = rule->Failure();
        if (round == 0) {
            EXPECT_TRUE(why.starts_with("RegExp search failed: the search helper program, looked for at '/")) << why;
            EXPECT_NE(why.find("/tests/tw-match' and at '/"), std::string::npos) << why;
            EXPECT_TRUE(why.ends_with("/libexec/tickwise/tw-match', could not be started (No such file or directory)!"))
                << why;
        } else {
            EXPECT_TRUE(why.ends_with("/tests/tw-match' could not be started (No such file or directory)!")) << why;
        }
        helper.Back();
        EXPECT_EQ(rule->Match("Kurs 12"), 2) << rule->Failure();
        helper.Gone();
    }
}

// A rule reads what one search of the whole page reads, wherever the match starts, also where \G or a
// backtracking verb makes the start positions tried before count.
TEST(RegExpExtraction, ARuleReadsWhatOneSearchOfThePageReads) {
    std::string page(200000, '.');
    page.replace(767, 4, "ABBC");
    page.replace(1791, 2, "XY");
    page.replace(150000, 9, "\nKurs: 42");  // a line start far in
    page.replace(199990, 4, "Kurs");
    const std::string kursAfterDots = std::string(256, '.') + "Kurs: 1 Preis: 2";
    const std::string committedEarly = "Kurs ?" + std::string(300, '.') + "Preis: 2";
    const std::string quoted = std::string(300, '.') + "Y)" + std::string(300, '.');
    // Literal texts are looked for a few megabytes at a time.
    std::string far(9u << 20, '.');
    const std::string farText = "Kurs: Kurs: Preis: 7 EUR am 15.12.2026 um 17:35 Uhr MEZ";
    const std::size_t farAt = far.size() - 100;
    far.replace(farAt, farText.size(), farText);
    struct Case {
        const std::string& page;
        const char* pattern;
        std::size_t from;
        std::size_t start;  // RegExpRule::kUnset: no match
        const char* read;   // the highest group set
    };
    const Case cases[] = {
        {page, "AB+C", 0, 767, "ABBC"},
        {page, "(?<=X)Y", 0, 1792, "Y"},
        {page, "^Kurs: ([0-9]+)", 0, 150001, "42"},
        {page, "Kurs", 150002, 199990, "Kurs"},
        {page, "Kurs: 43", 0, RegExpRule::kUnset, ""},
        {page, "XZ|XY", 0, 1791, "XY"},     // alternatives that begin alike
        // The shorter alternative, after the longer one failed. The interpreter: the JIT of the library's version
        // 10.42 misses this match (its early fail takes the run after the longer alternative for the shorter one's).
        {page, "(*NO_JIT)(?:AB|A)B+B", 0, 767, "ABB"},
        {page, "(?i)kURS", 0, 150001, "Kurs"},  // a letter of any case that every match holds
        {quoted, "\\QZ(\\E|\\QY)\\E", 0, 300, "Y)"},  // quoted parentheses around an alternative
        {far, "Kurs: Preis: (\\d)", 0, farAt + 6, "7"},
        {far, "(\\d) EUR am 15\\.12\\.2026 um 17:35 Uhr MEZ", 0, farAt + 19, "7"},  // a long text every match holds
        {page, "\\GY", 0, RegExpRule::kUnset, ""},  // anchored at the start offset: one start position only
        {kursAfterDots, "\\GKurs: (\\d+)|Preis: (\\d+)", 0, 264, "2"},
        {kursAfterDots, "\\GKurs: (\\d+)|Preis: (\\d+)", 256, 256, "1"},
        {committedEarly, "Kurs(*COMMIT): (\\d+)|Preis: (\\d+)", 0, RegExpRule::kUnset, ""},
        {committedEarly, "Kurs(*COMMIT): (\\d+)|Preis: (\\d+)", 1, 306, "2"},
    };
    for (const Case& c : cases) {
        int offset = 0;
        std::string message;
        const auto rule = RegExpRule::Compile(c.pattern, false, offset, message);
        ASSERT_NE(rule, nullptr) << message;
        const int rc = rule->MatchFrom(c.page, c.from);
        EXPECT_EQ(rc > 0 ? rule->Start(0) : RegExpRule::kUnset, c.start) << c.pattern << " from " << c.from;
        EXPECT_EQ(std::string(rc > 0 ? rule->Group(c.page, rc - 1) : ""), c.read) << c.pattern << " from " << c.from;
        if (c.start == RegExpRule::kUnset) {
            EXPECT_EQ(rc, -1) << c.pattern;
        }
    }
}

// What one plain match of the library finds with `pattern` in `page` from `from`, its code and the offsets of its
// groups, with the program's options and limits: with the JIT, and where the JIT's stack is too small, with the
// interpreter, as a search matches; or with the interpreter alone.
struct PlainResult {
    int rc = 0;
    std::vector<std::size_t> offsets;
};

struct PlainFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};

PlainResult PlainMatch(const std::string& pattern, std::string_view page, std::size_t from = 0,
                       bool ignoreCase = false, bool interpreterOnly = false) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const uint32_t options = PCRE2_MULTILINE | PCRE2_DOTALL | (ignoreCase ? PCRE2_CASELESS : 0);
    const std::unique_ptr<pcre2_code, PlainFree> code(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &errorCode, &errorOffset, nullptr));
    if (!code) return {};
    if (!interpreterOnly) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    const std::unique_ptr<pcre2_match_data, PlainFree> data(
        pcre2_match_data_create(RegExpRule::kMaxGroups + 1, nullptr));
    const std::unique_ptr<pcre2_match_context, PlainFree> context(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(context.get(), match_protocol::kMatchLimit);
    pcre2_set_depth_limit(context.get(), match_protocol::kDepthLimit);
    pcre2_set_heap_limit(context.get(), match_protocol::kHeapLimitKiB);
    PlainResult result;
    for (const uint32_t more : {0u, uint32_t{PCRE2_NO_JIT}}) {
        result.rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(page.data()), page.size(), from, more,
                                data.get(), context.get());
        if (result.rc != PCRE2_ERROR_JIT_STACKLIMIT) break;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    for (int i = 0; i < 2 * result.rc; ++i) {
        result.offsets.push_back(ovector[i] == PCRE2_UNSET ? RegExpRule::kUnset : ovector[i]);
    }
    return result;
}

// The search's code and groups beside those of one plain match.
void ExpectAsPlain(RegExpRule& rule, int rc, const PlainResult& plain, const std::string& shape) {
    ASSERT_EQ(rc, plain.rc) << shape;
    for (int i = 0; i < rc; ++i) {
        EXPECT_EQ(rule.Start(i), plain.offsets[2 * static_cast<std::size_t>(i)]) << shape << ", group " << i;
        if (rule.IsSet(i)) {
            EXPECT_EQ(rule.End(i), plain.offsets[2 * static_cast<std::size_t>(i) + 1]) << shape << ", group " << i;
        }
    }
}

std::string Repeated(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

std::string PropertyClass(int count) {
    static const char* const kProperties[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                              "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Zs"};
    std::string classes;
    for (int i = 0; i < count; ++i) classes += std::string("\\p{") + kProperties[i % 20] + "}";
    return "[" + classes + "]";
}

// Whatever its syntax and its classes and however far its match lies, a rule finds what one plain match of the
// library finds, its code for a malformed UTF page or a match beyond the library's limits included, within the
// allowance of a search wherever one plain match takes far less: escapes of characters by their codes, named
// groups beside numbered ones that references name by number, letters that fold beyond ASCII, comments,
// extended mode and quoted text, rules the library compiles however large, a UTF class of letters far into a
// page, classes of many Unicode properties on pages of tens of megabytes, a lazy repeat before an assertion
// that only the page's start meets, backtracking verbs that skip, runs over the rest of the page that the JIT's
// early fail spares from running again.
TEST(RegExpExtraction, ARuleFindsWhatOnePlainMatchFindsWhateverItsSyntaxItsClassesAndWhereverItsMatch) {
    const std::string cyrillic =
        Repeated("<tr><td>Газпром ао</td><td>212,92</td><td>объём 4711</td></tr>\n", 600'000) +
        "<tr><td>Цена: 1.234,56 RUB</td></tr>\n";
    const std::string german = Repeated("Börse Straße über Ölpreis Zürich 12,50 EUR; ", 4'000'000) +
                               "Schlußkurs: 1.234,56 EUR\n";
    const std::string wordsPiece = "Kurs Börse αβγ Цена 4711,08 EUR; Handel, Umsatz. ";
    const std::string words = Repeated(wordsPiece, 5'000'000) + "Schlusskurs: 1.234,56 EUR\n";
    const std::string words8 = Repeated(wordsPiece, 8'000'000) + "Schlusskurs: 1.234,56 EUR\n";
    const std::string words32 = Repeated(wordsPiece, 32'000'000) + "Schlusskurs: 1.234,56 EUR\n";
    const std::string words64 = Repeated(wordsPiece, 64'000'000) + "Schlusskurs: 1.234,56 EUR\n";
    const std::string digits = Repeated("abc 12345 def\n", 200'000) + "A";
    const std::string latin1 = Repeated("Kurs f\xFCr M\xE4rz: 12,50\n", 600'000) + "Preis: 7";
    const std::string shortPage = Repeated("Kurs Preis Wert 12,34 ", 2'000) + "z";
    std::string letters;
    std::string greek;
    for (int i = 0; i < 8200; ++i) {
        letters += "\\pL";
        greek += "\\p{Greek}";
    }
    std::string numbers;
    for (int i = 0; i < 3000; ++i) numbers += "\\pN";
    std::string repeats;
    for (int i = 0; i < 12'000; ++i) repeats += "b*";
    const std::string empties = std::string(40, 'c') + "x";
    const std::string leadByte = Repeated("Preis: 12,50\n", 500'000) + "\xC3" "a" + Repeated("x", 1000);
    const std::string cutCharacter = Repeated("Preis: 12,50\n", 500'000) + "\xE2\x82";
    const std::string recursing = "ab\n" + Repeated("x\n", 2000) + "y";
    const std::string as = std::string(1u << 20, 'a') + "b!Xxcz";
    const std::string as64k = std::string(64u << 10, 'a') + "b!X";
    const std::string table = Repeated("<tr><td>Item</td><td>12.50</td></tr>\n", 2'000'000);
    const std::string quoted = table + "<td>price='1.5'</td>";
    const std::string dotted = table + "P.42";
    const std::string notAvailable = table + "N/A";
    const std::string xs = std::string(1u << 20, 'x') + "z";
    const std::string skips = Repeated("aaab ", 1u << 20);
    const std::string euros = Repeated("€", 300) + "a";
    const std::string greekRun = std::string(20'000, 'x') + "z";
    const std::string skipped = std::string(21, 'a') + std::string(40, 'x');
    const std::string limited = std::string(36, 'a') + "!";
    struct Case {
        std::string rule;
        std::string_view page;
        bool ignoreCase = false;
        std::chrono::milliseconds allowance = RegExpBudget::kAllowance;
        std::size_t from = 0;
    };
    const Case cases[] = {
        // Characters by their codes, as rules for pages in a one-byte codeset write their letters.
        {R"(Pre\xe7o: ([\d,]+))", "<td>Pre\xe7o: 12,50</td>"},
        {R"(Cl\xf4ture\s*([\d,]+))", "Cl\xf4ture 12,50"},
        {R"(\x24([\d.]+))", "Preis: $12.50"},
        {R"(([\d.]+)\x20EUR)", "Preis: 12.50 EUR"},
        {R"(P\x2e(\d+))", dotted},
        {R"(\x{24}([\d.]+))", "$7"},
        {R"(K\0101(\d))", "K\b12"},
        {R"(x\1411)", "xa1"},
        {R"(\o{141}\1411\12)", "aa1\n"},
        {R"(a*b*\012+)", "aab\n\nb"},
        {R"(\cJ\N(\d))", "\nx5"},
        // Named groups beside numbered ones, which references, conditions and calls name by number.
        {R"(("|')(?<v>[\d.]+)\1)", "price='1.5'"},
        {R"(("|')(?<v>[\d.]+)\1)", quoted},
        {R"((\d+)(?<cur>EUR|USD) \1)", "12EUR 12"},
        {R"((\w+)=(?<v>\d+);\1)", "ab=12;ab"},
        {R"((<td>)?(?<p>\d+)(?(1)</td>))", "x<td>12</td>"},
        {R"((?<q>'|")(\d+)\g{q}\g1\g{-2}(?1))", "'5''\""},
        {R"((?|(a)|(b))(?P<n>c)(?P=n)\k<n>\k{n}(?&n))", "bcccc"},
        // Letters that fold beyond ASCII: LONG S to s, KELVIN SIGN to k.
        {R"((*UTF)Stock: (\d+))", "\xC5\xBFtoc\xE2\x84\xAA: 5", true},
        {R"((*UTF)(?i)ok)", "o\xE2\x84\xAA"},
        {R"((*UTF)(?i)[k-l]\x{212a})", "KK\xE2\x84\xAA"},
        // Comments, extended mode, quoted text, verbs that accept.
        {R"((?#price)(?:N/A(*ACCEPT)|(\d){2})EUR)", notAvailable},
        {R"((?x)(?: a (*ACCEPT) | (b){2} ) cd)", "xa"},
        {R"((*LF)(?C)\E|/)", "ab/c"},
        {"(?x) Kurs: \\s* ([0-9.]+)  # the price\n", "<b>Kurs: 12.5</b>"},
        {R"(\Qa|b\E(c)|\Q(\E)", "xa|bc"},
        // A rule too large for anything but the library's own reading of it.
        {R"((()(n> |(()[2f])|v(?(1)){1,3}\1>)(())[a-]){0,300}(?0)()())", "vn> 2fv> a-n> a-x"},
        {"(<>[^<]*)*Kurs: ([0-9.,]+)" + repeats, "<>Zelle Kurs: 12,5"},
        {"(*NO_JIT)(?<=a{60000})[" + numbers + "]+([0-9.]+)", "Kurs 12"},
        // Classes, and matches far into large pages.
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", cyrillic},
        {"(*UTF)(?i)[a-zà-ÿĀ-žА-яα-ω]+: ([\\d.,]+)", cyrillic},
        {"(*UTF)(?i)[a-zäöüß]+: ([\\d.,]+) EUR", german},
        {PropertyClass(20) + "+: ([\\d.,]+) EUR", words},
        {"(*UTF)" + PropertyClass(20) + "+: ([\\d.,]+) EUR", words},
        {"(*UTF)(*UCP)(\\w+):\\s+([\\d.,]+)\\s+EUR", words},
        {PropertyClass(20) + "+: ([\\d.,]+) EUR", words32},
        {"(*UTF)" + PropertyClass(20) + "+: ([\\d.,]+) EUR", words32},
        {"(*UTF)" + PropertyClass(100) + "+: ([\\d.,]+) EUR", words8},
        {PropertyClass(10) + "+: ([\\d.,]+) EUR", words64},
        {"(?i)(\\d+).*?\\Aa", digits},
        {"(\\d+).*?(?-m)^A", digits},
        {"[^" + letters + "]+z", shortPage},
        {"[^" + greek + "]+z", shortPage},
        {"(?=x)a?b?c?d?e?f?[^" + greek.substr(0, 1000 * 9) + "]*z", greekRun},
        {"(?:a||||||||b){9}x", empties},
        // The library's own code for a page that is not UTF-8, that has a lead byte before a character that
        // cannot follow it, a character cut off at its end, or a start inside a character.
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", latin1},
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", leadByte},
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", cutCharacter},
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", cyrillic, false, RegExpBudget::kAllowance, 13},
        {"(*UTF)" + Repeated("x?", 48) + "[^€]", euros},
        {"^(?:x\\n(?R)|y)", recursing},  // "^" where the rule enters itself again
        // Runs over the rest of the page, which the JIT's early fail spares every start position but the first
        // from running again; a verb that skips the starts a match has passed.
        {"a{0,255}[^b]*b!(?:Y|Z)", as},
        {"(?:ab|aa|ac)a{0,9}[^b]*b!(?:Y|Z)", as},
        {"(?:(?:(?:(?:[^<]*))))[<]z", xs},
        {"(?:a|aa|aaa)(?:a|aa)[^b]*b!(?:Y|Z)", as64k, false, std::chrono::milliseconds(300)},
        {"a(*SKIP)(*F)|.*?Q", skips},
        {"a(*SKIP)b|a.{5}q", skipped},
        // Beyond the library's match limit: its own code.
        {"(?:a|aa)+(?:\\d|x)", limited},
        // A \K that a lookahead reaches through a call: the whole match's start behind its end.
        {R"(\K(?=d(?R)|))", "d"},
        {R"((?=a(?1))(b|\Kc)?)", "ac"},
        {R"(Kurs (\d+)\K(?=;(?R)|))", "Kurs 12;Kurs 34;Kurs 56"},
        {R"(Kurs (\d+)\K(?=;(?R)|))", "Kurs 12;Kurs 34;Kurs 56", false, RegExpBudget::kAllowance, 1},
    };
    for (const Case& c : cases) {
        const std::string shape = c.rule.substr(0, 60) + " on " + std::to_string(c.page.size()) + " bytes";
        int offset = 0;
        std::string message;
        const auto rule = RegExpRule::Compile(c.rule, c.ignoreCase, offset, message);
        EXPECT_NE(rule, nullptr) << shape << ": " << message;
        if (!rule) continue;
        const PlainResult plain = PlainMatch(c.rule, c.page, c.from, c.ignoreCase);
        const int rc = rule->MatchFrom(c.page, c.from, RegExpBudget(c.allowance));
        ExpectAsPlain(*rule, rc, plain, shape);
    }
}

// Where a \K that a lookahead reaches sets the whole match's start behind its end, what reads the match takes it as
// the library gives it and reads nothing outside the page: an extraction reads its value and gives the match's
// start with no length, the whole match's text is empty, and a list goes on behind each line's highest group.
TEST(RegExpExtraction, AMatchWhoseStartLiesBehindItsEndIsReadAsTheLibraryGivesIt) {
    const std::string page = "Kurs 12,5;Kurs 34";
    const std::string expression = "Kurs ([0-9,]+)\\K(?=;(?R)|)";
    const PlainResult plain = PlainMatch(expression, page);
    ASSERT_EQ(plain.rc, 2);
    ASSERT_GT(plain.offsets[0], plain.offsets[1]);

    CKurs q;
    RegExpGroups g;
    g.close = 1;
    int start = 0, length = 0, status = -1;
    std::string error;
    EXPECT_TRUE(RegExpGetQuotation(page, q, expression, g, false, true, start, length, ".", ",", status, error))
        << error;
    EXPECT_DOUBLE_EQ(q.m_dClose, 12.5);
    EXPECT_EQ(start, static_cast<int>(plain.offsets[0]));
    EXPECT_EQ(length, 0);

    std::string text = "x";
    EXPECT_TRUE(RegExpMatchGroup(page, expression, false, 0, text, start, length, status, error)) << error;
    EXPECT_EQ(text, "");
    EXPECT_TRUE(RegExpMatchGroup(page, expression, false, 1, text, start, length, status, error)) << error;
    EXPECT_EQ(text, "12,5");

    std::string format = "Kurs [&quotation_close]\\K(?=;(?R)|)";
    const RegExpGroups lines = Translate(format);
    std::vector<std::unique_ptr<CKurs>> list;
    EXPECT_TRUE(ImportQuotationsRegExpText(page, list, format, lines, false, false, false, ".", ",", status, error,
                                           DateTime(2026, 12, 1, 9, 0, 0), RegExpBudget()))
        << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[0]->m_dClose, 12.5);
    EXPECT_DOUBLE_EQ(list[1]->m_dClose, 34);
}

// A rule whose every start position reads a little of a very large page stops when asked, however far it has
// come: the page is handed over whole, and Stop ends the match in its midst.
TEST(RegExpExtraction, AStopEndsASearchOnTheLargestPages) {
    using Clock = std::chrono::steady_clock;
    const std::string page(48'000'000, 'q');
    int offset = 0;
    std::string message;
    const auto rule = RegExpRule::Compile("[a-z]{1,20}\\d", false, offset, message);
    ASSERT_NE(rule, nullptr) << message;
    constexpr auto kDue = std::chrono::milliseconds(100);
    const Clock::time_point due = Clock::now() + kDue;
    const RegExpBudget budget(RegExpBudget::kAllowance, [due] { return Clock::now() >= due; });
    EXPECT_EQ(rule->Match(page, budget), RegExpRule::kCancelled);
    EXPECT_LT(Clock::now() - due, tw::test::kStoppedSearchBound);
}

// Random rules of every syntax the library reads (escapes of every kind, groups named and numbered, references
// and calls of every form, conditions, verbs, callouts, comments, extended mode, quoted text, option settings,
// settings at the start, letters that fold beyond ASCII) on random pages from random offsets, searched again
// from where each match ended as the lines of a list are: a rule finds what one plain match of the library finds,
// its groups included, by the JIT and by the interpreter.
TEST(RegExpExtraction, RandomRulesFindWhatOnePlainMatchFinds) {
    const std::vector<std::string> starts = {
        "",         "",           "(*UTF)",           "(*UCP)",     "(*NO_START_OPT)", "(*NO_AUTO_POSSESS)",
        "(*NO_DOTSTAR_ANCHOR)",   "(*LIMIT_MATCH=60)", "(*CR)",    "(*ANYCRLF)",      "(*UTF)(*UCP)"};
    const std::vector<std::string> items = {
        "a", "b", "ab", ".", "a*", "b+?", "[ab]{2}", "\\G", "^", "$", "\\n", "|", "(a|b)", "(a+)", "\\1", "(?=b)",
        "(?<=a)", "(*COMMIT)", "(*SKIP)", "(*PRUNE)", "{2}", "*", "(?C1)", "(?C{|})", "\\b", "\\z", "(?!a)",
        "[^b]*+", ".{3}", "\\K", "a{0,3}?", "\\x61", "\\x{62}", "\\x2e", "\\x0a", "\\xe7", "\\141", "\\0141",
        "\\o{142}", "\\12", "\\012+", "\\cJ", "\\N", "\\R", "\\h", "\\d+", "\\w", "\\s", "[[:alpha:]]", "\\pL",
        "\\p{Ll}", "(?<n>a)", "(?'m'b|)", "(?P<p>a|b)", "\\g1", "\\g{-1}", "\\k<n>", "\\k{m}", "(?P=p)", "\\g{n}",
        "(?1)", "(?&n)", "(?R)", "(?(1)a|b)", "(?(<n>)a)", "(?(R)a|b)", "(?(?=a)a|.)", "(?(DEFINE)(?<d>a))",
        "(*ACCEPT)", "(*FAIL)", "(*MARK:x)", "(*THEN)", "(*SKIP:x)", "(*PRUNE:y)", "(?#c)", "(?x)", " ", "#c\n",
        "(?xx)", "\\Q", "\\E", "\\Qa|b(\\E", "(?i)", "(?-i)", "(?s)", "(?-s)", "(?-m)", "(?U)", "(?n)", "(?^)",
        "(?i:a)", "(?>a+)", "a++", "a{2,}", "(?|(a)|(b))", "(?<!a)", "\\A", "\\Z", "K", "k", "s", "\\x{212a}",
        "\\x{17f}", "\\N{U+212A}", "\\X", "(", ")"};
    // Whole characters only where the rule reads UTF, else any bytes; KELVIN SIGN and LONG S fold to k and s.
    const std::vector<std::string> utfPieces = {"a", "A", "b", ".", "\n", "\r", "1", "k", "K", "s",
                                                "\xE2\x84\xAA", "\xC5\xBF", "\xC3\xA7", " "};
    const std::vector<std::string> bytePieces = {"a", "A", "b", ".", "\n", "1", "k", "s", "\xE7", "\xC5", "\x84"};
    std::mt19937 random(64);
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern = starts[pick(starts.size())];
        for (std::size_t n = 1 + pick(6); n > 0; --n) pattern += items[pick(items.size())];
        const bool utf = pattern.find("(*UTF)") != std::string::npos;
        const std::vector<std::string>& pieces = utf && pick(8) != 0 ? utfPieces : bytePieces;
        std::string page;
        for (std::size_t n = pick(400); n > 0; --n) page += pieces[pick(pieces.size())];
        const std::size_t from = pick(page.size() + 1);
        const bool ignoreCase = pick(2) == 1;
        SCOPED_TRACE(pattern + (ignoreCase ? " (caseless)" : "") + " from " + std::to_string(from) + " on " + page);
        for (const bool interpreter : {false, true}) {
            const std::string written = interpreter ? "(*NO_JIT)" + pattern : pattern;
            SCOPED_TRACE(interpreter ? "by the interpreter" : "by the JIT");
            int offset = 0;
            std::string message;
            const auto rule = RegExpRule::Compile(written, ignoreCase, offset, message);
            PlainResult plain = PlainMatch(written, page, from, ignoreCase, interpreter);
            if (!rule) {
                EXPECT_EQ(plain.rc, 0) << "the library compiles what the rule refuses: " << message;
                break;
            }
            ++compared;
            for (std::size_t at = from, search = 0; search < 4 && at <= page.size(); ++search) {
                SCOPED_TRACE("search " + std::to_string(search) + " from " + std::to_string(at));
                if (search > 0) plain = PlainMatch(written, page, at, ignoreCase, interpreter);
                const int rc = rule->MatchFrom(page, at);
                ExpectAsPlain(*rule, rc, plain, written);
                if (rc <= 0) break;
                at = std::max<std::size_t>(plain.offsets[1], at + 1);
            }
        }
    }
    EXPECT_GT(compared, 2000) << "most random rules compile";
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
    // A path too long for the error text: the reason stays.
    const std::filesystem::path deep = dir.Path(std::string(240, 'd')) / "gone.txt";
    EXPECT_FALSE(RegExpGetQuotationFile(deep, q, rule, g, false, start, length, ".", ",", status, error));
    EXPECT_LE(error.size(), kExtractionErrorTextMax);
    EXPECT_TRUE(error.ends_with("d/gone.txt' (No such file or directory)!")) << error;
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
