#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Kurs.h"
#include "retrieval/ImportFormat.h"
#include "support/ExtractionScratch.h"
#include "support/RegExpClock.h"

using tw::DateTime;

namespace {

constexpr const char* kDefaultFormat =
    "[&day]-[&month]-[&year],[&quotation_open],[&quotation_high],[&quotation_low],[&quotation_close],[&volume]";

struct Import {
    bool ok = false;
    int status = -1;
    std::string error;
    std::vector<std::unique_ptr<CKurs>> list;
};

Import RunImport(const std::string& text, std::string format = kDefaultFormat, const char* thousands = "'",
           const char* decimal = ".", bool ignoreCase = true, const RegExpBudget& budget = RegExpBudget()) {
    Import r;
    RegExpGroups g;
    BuildImportFormatRegExp(format, g, decimal, thousands);
    r.ok = ImportQuotationsRegExpText(text, r.list, format, g, true, true, ignoreCase, thousands, decimal, r.status,
                                      r.error, DateTime(2016, 7, 14, 9, 0, 0), budget);
    return r;
}

TEST(ImportFormat, TwoLinesThenNoFurtherMatch) {
    const Import r = RunImport("05-01-2015,1.5,2.5,0.5,2.0,1000\n06-01-2015,2.5,3.5,1.5,3.0,2000\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "No match found for specified data format!");
    ASSERT_EQ(r.list.size(), 2u);
    EXPECT_TRUE(r.list[0]->m_date == DateTime(2015, 1, 5, 20, 0, 0));
    EXPECT_TRUE(r.list[1]->m_date == DateTime(2015, 1, 6, 20, 0, 0));
    EXPECT_DOUBLE_EQ(r.list[0]->m_dOpen, 1.5);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dHigh, 2.5);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dLow, 0.5);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dClose, 2.0);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dVolume, 1000);
    EXPECT_DOUBLE_EQ(r.list[1]->m_dClose, 3.0);
    EXPECT_DOUBLE_EQ(r.list[1]->m_dVolume, 2000);
}

TEST(ImportFormat, TheNumberReadingRunsPastTheGroup) {
    const Import r = RunImport("05-01-2015,1.5,2.5,0.5,2.0,1000\n", kDefaultFormat, ",", ".");
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dOpen, 1.52);
}

TEST(ImportFormat, HistoryWithHeaderBlankAndBadLines) {
    const Import r = RunImport(
        "Date,Open,High,Low,Close,Volume\r\n"
        "05-01-2015,1.5,2.5,0.5,2.0,1000\r\n"
        "\r\n"
        "this line is not a quotation\r\n"
        "06-Feb-15,2.5,3.5,1.5,3.0,2000\r\n"
        "07-M\xC3\xA4r-2150,1,1,1,4.0,N/A\r\n"   // a year above 2100 keeps the one before
        "08-01-2015,1,1,1,..,1\r\n"             // a close that does not read ends the import
        "09-01-2015,1,1,1,9.0,1\r\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "..");
    ASSERT_EQ(r.list.size(), 3u);
    EXPECT_TRUE(r.list[0]->m_date == DateTime(2015, 1, 5, 20, 0, 0));
    EXPECT_TRUE(r.list[1]->m_date == DateTime(2015, 2, 6, 20, 0, 0));
    EXPECT_TRUE(r.list[2]->m_date == DateTime(2015, 3, 7, 20, 0, 0));
    EXPECT_DOUBLE_EQ(r.list[2]->m_dVolume, 0);
}

TEST(ImportFormat, PartsThatALineDoesNotSetKeepTheirValue) {
    const Import r = RunImport("01/2015,1.0\n02/2015,2.0\n", "[&month]/[&year],[&quotation_close]");
    ASSERT_EQ(r.list.size(), 2u);
    EXPECT_TRUE(r.list[0]->m_date == DateTime(2015, 1, 30, 20, 0, 0));
    EXPECT_FALSE(r.list[1]->m_date.IsValid());  // 30 February
    EXPECT_DOUBLE_EQ(r.list[1]->m_dClose, 2.0);

    const Import t = RunImport("5 10:30\n6\n", "[&day] (?:[&hour]:[&minute])?[&quotation_close]");
    // The format's own "(?:" counts like a group, so the numbers run one too high and the close group
    // lies beyond the match.
    EXPECT_EQ(t.status, 5);
}

TEST(ImportFormat, EndsOnlyAtTheEndOfTheText) {
    const Import empty = RunImport("");
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.error, "");
    EXPECT_TRUE(empty.list.empty());

    const Import exact = RunImport("05-01-2015,1,1,1,2.0,1000");
    EXPECT_TRUE(exact.ok);
    EXPECT_EQ(exact.list.size(), 1u);
}

TEST(ImportFormat, FormatErrors) {
    const Import noClose = RunImport("05-01-2015,1\n", "[&day]-[&month]-[&year],[&quotation_open]");
    EXPECT_FALSE(noClose.ok);
    EXPECT_EQ(noClose.status, 5);
    EXPECT_EQ(noClose.error, "Quotation match place holder missing!");
    EXPECT_TRUE(noClose.list.empty());

    const Import badRule = RunImport("x", "([&quotation_close]");
    EXPECT_EQ(badRule.status, 4);
    EXPECT_TRUE(badRule.error.starts_with("RegExp compilation failed at pos. ")) << badRule.error;
}

// The next line's search begins behind the highest group, not behind the whole match: what the format reads
// after its groups (here the next line's first figure) is read again as the next line.
TEST(ImportFormat, TheNextLineBeginsBehindTheHighestGroup) {
    const Import r = RunImport("1;2;3;", "[&quotation_close];[0-9]");
    ASSERT_EQ(r.list.size(), 2u);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dClose, 1);
    EXPECT_DOUBLE_EQ(r.list[1]->m_dClose, 2);
}

TEST(ImportFormat, AlwaysMovesForward) {
    // The highest group is empty and ends where the search began: every search still moves one byte on.
    Import r;
    RegExpGroups g;
    g.close = 1;
    r.ok = ImportQuotationsRegExpText("12;", r.list, "(?=[^0-9]*([0-9]+))()", g, false, false, false, ".", ",",
                                      r.status, r.error, DateTime(2016, 7, 14));
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.list.size(), 2u);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dClose, 12);
    EXPECT_DOUBLE_EQ(r.list[1]->m_dClose, 2);
}

// A format that backtracks hard on every line (some 20 ms a line) over a thousand lines: the import is one
// search, so its allowance, or a stop, ends the whole of it at once, not line by line; and what it read before
// is taken back, for a list cut off at some line would be stored as if it were whole.
TEST(ImportFormat, OneImportIsOneSearchThatItsAllowanceOrAStopEndsWithNothingRead) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += std::string(24, 'a') + "1.5\n";
    const RegExpBudget shortAllowance(std::chrono::milliseconds(100));
    const RegExpBudget stopAfterThreeLooks(RegExpBudget::kAllowance, [looks = 0]() mutable { return ++looks > 3; });
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        const RegExpBudget& budget;
        int code;
        milliseconds bound;  // the whole import: some 20 s without its one allowance
    } cases[] = {{"the allowance runs out", shortAllowance, RegExpRule::kTimedOut,
                  shortAllowance.Allowance() + tw::test::kStoppedSearchBound},
                 {"Stop", stopAfterThreeLooks, RegExpRule::kCancelled, tw::test::kStoppedSearchBound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const Import r = RunImport(text, "((a|aa)+c|a)[&quotation_close]", "'", ".", true, c.budget);
        const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), c.bound.count());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error, RegExpFileStopText(c.code, c.budget));
        EXPECT_TRUE(r.list.empty()) << r.list.size() << " lines read before the end stayed";
    }
}

// A fast format over a list of many lines, whose replies come in many batches: the stop and the allowance are
// looked at while the replies keep coming, and a list whose reading was stopped is reported as stopped, with
// nothing of it kept; also where the allowance ends with a part of a reply read and its rest still to come.
TEST(ImportFormat, AListReadFastIsStoppedWhileItsLinesKeepComing) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "1.5\n";
    const RegExpBudget stopAfterThreeLooks(RegExpBudget::kAllowance, [looks = 0]() mutable { return ++looks > 3; });
    // Each reading of the clock moves it on by a step: the allowance is spent after ten looks, or after some fifty
    // as the replies of many batches are read.
    using std::chrono::milliseconds;
    for (const milliseconds step : {milliseconds(0), milliseconds(1000), milliseconds(197), milliseconds(193),
                                    milliseconds(189)}) {
        const bool stop = step.count() == 0;
        SCOPED_TRACE(stop ? "Stop" : "the allowance, in steps of " + std::to_string(step.count()) + " ms");
        std::optional<tw::test::RegExpClock> clock;
        if (!stop) clock.emplace(step);
        const RegExpBudget allowance;
        const RegExpBudget& budget = stop ? stopAfterThreeLooks : allowance;
        const Import r = RunImport(text, "[&quotation_close]\n", "'", ".", true, budget);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, RegExpFileStopText(stop ? RegExpRule::kCancelled : RegExpRule::kTimedOut, budget));
        EXPECT_TRUE(r.list.empty()) << r.list.size() << " lines read before the stop stayed";
    }
}

// A format that writes its letters by their codes, as formats for lists in a one-byte codeset do, reads every
// line the library matches.
TEST(ImportFormat, AFormatOfEscapedCharactersReadsEveryLine) {
    const Import r = RunImport("Close: 12.5\nClose: 13.25\n", "\\x43lose: [&quotation_close]", "'", ".", false);
    EXPECT_EQ(r.status, 1) << r.error;
    ASSERT_EQ(r.list.size(), 2u);
    EXPECT_DOUBLE_EQ(r.list[0]->m_dClose, 12.5);
    EXPECT_DOUBLE_EQ(r.list[1]->m_dClose, 13.25);
}

// An ordinary history of many lines stays far within the budget.
TEST(ImportFormat, LongHistoryImportsCompletely) {
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int i = 0; i < 20000; ++i) text += "05-01-2015,1.5,2.5,0.5," + std::to_string(i) + ".25,1000\n";
    const Import r = RunImport(text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "No match found for specified data format!");
    ASSERT_EQ(r.list.size(), 20000u);
    EXPECT_DOUBLE_EQ(r.list.back()->m_dClose, 19999.25);
}

TEST(ImportFormat, CaretMeansTheStartOfEachSearch) {
    // Each search gets the rest of the text, so "^" also matches right behind the last group.
    const Import r = RunImport("1.0;2.0;3.0", "^;?[&quotation_close]");
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.list.size(), 3u);
    EXPECT_DOUBLE_EQ(r.list[2]->m_dClose, 3.0);
}

TEST(ImportFormat, ReadsFilesAndTheSymbol) {
    ExtractionScratch dir;
    std::string format = "[&symbol];[&day].[&month].[&year];\\s?[&quotation_close]";
    RegExpGroups g;
    BuildImportFormatRegExp(format, g, ",", ".");
    ReplaceImportSymbol(format, "BRK.A");
    const auto file = dir.Write("history.csv", std::string("BRKXA;1.2.2015;9\nBRK.A;2.2.2015;\0001.234,5", 40));
    std::vector<std::unique_ptr<CKurs>> list;
    int status = -1;
    std::string error;
    EXPECT_TRUE(ImportQuotationsRegExp(file, list, format, g, true, false, false, ".", ",", status, error,
                                       DateTime(2016, 7, 14)));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0]->m_dClose, 1234.5);
    EXPECT_TRUE(list[0]->m_date == DateTime(2015, 2, 2, 20, 0, 0));

    list.clear();
    EXPECT_FALSE(ImportQuotationsRegExp(dir.Path("gone.csv"), list, format, g, true, false, false, ".", ",", status,
                                        error, DateTime(2016, 7, 14)));
    EXPECT_EQ(status, 6);
    EXPECT_EQ(error, "Could not open file!");
}

// A file written in Windows-1252 and one in UTF-8 import alike: the format's text is brought to the file.
TEST(ImportFormat, FilesAreMatchedInTheirOwnEncoding) {
    ExtractionScratch dir;
    std::string format = "[&day].[&month].[&year] Schluss \\(\xE2\x82\xAC\\): [&quotation_close]";
    RegExpGroups g;
    BuildImportFormatRegExp(format, g, ",", ".");
    for (const char* text : {"2.3.2015 Schluss (\x80): 12,5\n", "2.3.2015 Schluss (\xE2\x82\xAC): 12,5\n"}) {
        SCOPED_TRACE(text);
        const auto file = dir.Write("history.csv", text);
        std::vector<std::unique_ptr<CKurs>> list;
        int status = -1;
        std::string error;
        ImportQuotationsRegExp(file, list, format, g, true, false, false, ".", ",", status, error,
                               DateTime(2016, 7, 14));
        ASSERT_EQ(list.size(), 1u) << error;
        EXPECT_DOUBLE_EQ(list[0]->m_dClose, 12.5);
    }
}

}  // namespace
