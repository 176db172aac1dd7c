// The regular-expression test dialog's form over real page files: loading and its failures, the results
// of a search, the shortening of a rule that does not fit, and where a match stands in the page view.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/Notifier.h"
#include "retrieval/RegExpSearch.h"
#include "support/RegExpClock.h"
#include "support/ScratchFolder.h"

namespace {

using tw::test::ScratchFolder;

struct RecordingNotifier : INotifier {
    void Notify(const std::string& text, Icon icon) override {
        messages.push_back(text);
        EXPECT_EQ(icon, kNoIcon);
    }
    std::vector<std::string> messages;
};

class RegExpSearchTest : public ::testing::Test {
protected:
    // A form over the page as downloaded; the other two forms hold something else.
    RegExpSearchForm& Open(const std::string& page, PageEncoding encoding = PageEncoding::Utf8) {
        tw::test::WriteFileText(dir.File("page.html"), page);
        tw::test::WriteFileText(dir.File("semi.txt"), "semi-HTML");
        tw::test::WriteFileText(dir.File("text.txt"), "text only");
        form.m_strFiles = {dir.File("page.html"), dir.File("semi.txt"), dir.File("text.txt")};
        form.m_encoding = encoding;
        form.m_strName = "BASF";
        form.m_strSymbol = "A.B";
        form.m_strTAUSEND = ".";
        form.m_strDECIMAL = ",";
        form.Open(notifier);
        EXPECT_FALSE(form.Loading());
        return form;
    }
    std::vector<std::string> Results() const {
        std::vector<std::string> r;
        for (int f = 0; f < RegExpSearchForm::kResults; ++f) r.push_back(form.ResultText(RegExpSearchForm::Result(f)));
        return r;
    }
    std::string Selected(const std::optional<RegExpSearchForm::Stretch>& s) const {
        if (!s) return "(none)";
        return form.PageText(form.m_nFormat)->substr(s->start, s->length);
    }

    ScratchFolder dir;
    RecordingNotifier notifier;
    RegExpSearchForm form;
};

TEST_F(RegExpSearchTest, ResultsShowTheGroupsTheRuleHas) {
    // close, day, month, year, hour, minute, match, open, high, low, volume
    struct Case {
        std::string rule;
        std::vector<std::string> results;
        std::string selected;
    };
    const Case cases[] = {
        {"Kurs: [&quotation_close] am [&day].[&month].[&year]",
         {"12.5000", "3", "4", "2024", "--", "--", "Kurs: [&quotation_close] am [&day].[&month].[&year]", "--", "--",
          "--", "--"},
         "Kurs: 12,50 am 03.04.2024"},
        // The search ignores case; the symbol is inserted as a literal.
        {"[&symbol]: [&quotation_open] KURS: [&quotation_close]",
         {"12.5000", "--", "--", "--", "--", "--", "[&symbol]: [&quotation_open] KURS: [&quotation_close]",
          "1.0000", "--", "--", "--"},
         "A.B: 1,00 Kurs: 12,50"},
        // Only a leading part fits: it becomes the match text, and what it matched is selected. An hour
        // without its minute shows no time.
        {"am [&day].[&month].[&year] um [&hour]:[&minute] Uhr",
         {"--", "3", "4", "2024", "--", "--", "am [&day].[&month].[&year] um [&hour]", "--", "--", "--", "--"},
         "am 03.04.2024 um 17"},
    };
    Open("AxB: 9,00 A.B: 1,00 Kurs: 12,50 am 03.04.2024 um 17 Uhr\n");
    for (const Case& c : cases) {
        form.m_strRegExp = c.rule;
        const auto stretch = form.OnSearch();
        EXPECT_EQ(Results(), c.results) << c.rule;
        EXPECT_EQ(Selected(stretch), c.selected) << c.rule;
    }
}

TEST_F(RegExpSearchTest, FailuresKeepOrReplaceTheMatchText) {
    Open("Kurs: 12,50\n");
    form.m_strRegExp = "Kurs: [&quotation_close]";
    ASSERT_TRUE(form.OnSearch());
    // No leading part matches: the values go back to "--", the match text stays.
    form.m_strRegExp = "zzz";
    EXPECT_FALSE(form.OnSearch());
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kClose), "--");
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kMatch), "Kurs: [&quotation_close]");
    // A rule that does not compile says so at once.
    form.m_strRegExp = "Kurs: ([&quotation_close]";
    EXPECT_FALSE(form.OnSearch());
    EXPECT_NE(form.ResultText(RegExpSearchForm::kMatch).find("compilation failed"), std::string::npos);
    // Editing the rule, or switching the form, clears all eleven.
    form.m_strRegExp = "Kurs: [&quotation_close]";
    ASSERT_TRUE(form.OnSearch());
    form.OnChangeRegExp("Kurs: [&quotation_close] ");
    EXPECT_EQ(Results(), std::vector<std::string>(RegExpSearchForm::kResults, "--"));
    ASSERT_TRUE(form.OnSearch());
    form.OnSelChangeFormat(2);
    EXPECT_EQ(Results(), std::vector<std::string>(RegExpSearchForm::kResults, "--"));
    EXPECT_EQ(form.ViewText(2), "text only");
}

// A rule whose match starts behind its end (a \K that a lookahead reaches): its values show, and no part of the page
// is selected.
TEST_F(RegExpSearchTest, AMatchWhoseStartLiesBehindItsEndShowsItsValuesAndSelectsNothing) {
    Open("Kurs 12,50;Kurs 3,25\n");
    form.m_strRegExp = "Kurs [&quotation_close]\\K(?=;(?R)|)";
    EXPECT_EQ(Selected(form.OnSearch()), "(none)");
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kClose), "12.5000");
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kMatch), "--");
}

// One budget holds for the whole search, its shortened rules included: a rule that backtracks without end
// shows why it stopped instead of being cut down attempt by attempt; so does Stop.
TEST_F(RegExpSearchTest, ASearchEndsWithinItsBudgetOrWhenStopped) {
    Open(tw::test::BacktrackingPage(60000));
    form.m_strRegExp = tw::test::kBacktrackingRule;
    {
        const tw::test::RegExpClock clock(std::chrono::seconds(1));
        EXPECT_FALSE(form.OnSearch());
        EXPECT_EQ(form.ResultText(RegExpSearchForm::kMatch),
                  "RegExp search stopped after 10 seconds: the rule needs too much backtracking on this page!");
        EXPECT_EQ(form.ResultText(RegExpSearchForm::kClose), "--");
    }
    std::optional<RegExpSearchForm::SearchJob> job = form.StartSearch();
    ASSERT_TRUE(job);
    EXPECT_TRUE(form.Searching());
    form.StopSearch();
    EXPECT_FALSE(form.FinishSearch(RegExpSearchForm::RunSearch(*job)));
    EXPECT_FALSE(form.Searching());
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kMatch), "RegExp search cancelled!");
}

TEST_F(RegExpSearchTest, AWindows1252PageIsSearchedInItsOwnBytes) {
    Open("Kurs f\xFCr M\xE4rz: 12,50\r\nende", PageEncoding::Windows1252);
    form.m_strRegExp = "März: [&quotation_close]";
    const auto stretch = form.OnSearch();
    ASSERT_TRUE(stretch);
    EXPECT_EQ(form.ResultText(RegExpSearchForm::kClose), "12.5000");
    EXPECT_EQ(stretch->start, 9);
    EXPECT_EQ(form.ViewText(0), "Kurs für März: 12,50\r\nende");
    EXPECT_EQ(form.ViewPosition(stretch->start), 9);
}

TEST(PageViewPosition, CountsWhatTheViewShows) {
    struct Case {
        std::string page;
        PageEncoding encoding;
        std::size_t offset;
        std::size_t position;
    };
    const Case cases[] = {
        {"a\r\nb", PageEncoding::Utf8, 3, 2},                  // CR LF is one line break
        {"a\rb\nc", PageEncoding::Utf8, 4, 4},                 // lone ones count each
        {"M\xC3\xA4rz", PageEncoding::Utf8, 3, 2},             // two bytes, one character
        {"\xF0\x9F\x98\x80x", PageEncoding::Utf8, 4, 2},       // a surrogate pair
        {"M\xE4rz", PageEncoding::Windows1252, 2, 2},          // one byte a character
        {"ab", PageEncoding::Utf8, 10, 2},                     // past the end: the end
    };
    for (const Case& c : cases) EXPECT_EQ(PageViewPosition(c.page, c.encoding, c.offset), c.position) << c.page;
}

TEST_F(RegExpSearchTest, AFileThatCannotBeReadStopsTheLoading) {
    tw::test::WriteFileText(dir.File("page.html"), "Kurs: 1,00");
    tw::test::WriteFileText(dir.File("text.txt"), "text only");
    form.m_strFiles = {dir.File("page.html"), dir.File("missing.txt"), dir.File("text.txt")};
    form.Open(notifier);
    EXPECT_EQ(notifier.messages, std::vector<std::string>{"Could not open file for reading!"});
    EXPECT_TRUE(form.Loading());
    EXPECT_NE(form.PageText(0), nullptr);
    EXPECT_EQ(form.PageText(1), nullptr);
    EXPECT_EQ(form.PageText(2), nullptr) << "the files after it are not read";
    // While loading, an edited rule changes nothing; a search of a missing form finds nothing.
    form.OnChangeRegExp("x");
    EXPECT_EQ(form.m_strRegExp, "");
    form.m_nFormat = 1;
    EXPECT_FALSE(form.OnSearch());
}

TEST_F(RegExpSearchTest, TheTitleNamesTheTemplateOrTheItem) {
    form.m_strName = "BASF";
    form.m_strServerName = "Loopback";
    EXPECT_EQ(form.Title(), "Regular Expression Test - [Loopback]");
    form.m_strServerName = "-- Local definition / Non-template --";
    EXPECT_EQ(form.Title(), "Regular Expression Test - [BASF]");
}

}  // namespace
