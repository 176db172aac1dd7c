// The wizard's rule page form with real search threads, and its URL page form fetching from the loopback
// server: the checks before a search, rules arriving in search order, records of a replaced search dropped,
// and the page files of each download.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/Notifier.h"
#include "model/SekuroDoc.h"
#include "platform/TempFiles.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/WizardRule.h"
#include "retrieval/WizardUrl.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using tw::test::ScratchFolder;

struct RecordingNotifier : INotifier {
    void Notify(const std::string& text, Icon) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Fixture for the rule page form: its searches run on the registry's threads and post records to
// the shared sink. Deliver then feeds those records to the form on the test's own thread.
class WizardRuleThreadTest : public ::testing::Test {
protected:
    using Sink = tw::QueueSink<WizardRuleMessage>;

    WizardRuleThreadTest() {
        // The last paragraph holds values that only some separator formats read whole.
        tw::test::WriteFileText(dir.File("page.html"),
                                "<p>Bid:<b>12,50</b> Ask:<b>13,75</b></p><p>1 234,56 1.234,56 1,234.56</p>\n");
        // The same content as page.html in two reduced forms. semi.txt keeps each tag as an empty
        // "<>", and text.txt puts a space in place of each tag. m_strFiles lists the three paths
        // in that order.
        tw::test::WriteFileText(dir.File("semi.txt"), "<>Bid:<>12,50<> Ask:<>13,75<><><>1 234,56 1.234,56 1,234.56<>\n");
        tw::test::WriteFileText(dir.File("text.txt"), " Bid: 12,50  Ask: 13,75   1 234,56 1.234,56 1,234.56 \n");
        form.m_strServerName = "Loopback";
        form.m_strName = "BASF";
        // Format 1 searches the semi-html form: ViewText(1) later shows tags as "<>", and the rule
        // texts count those tags.
        form.m_nFormat = 1;
        form.m_strTAUSEND = ".";
        form.m_strDECIMAL = ",";
        form.m_strFiles = {dir.File("page.html"), dir.File("semi.txt"), dir.File("text.txt")};
        form.Open(notifier);
    }
    // Stops the form's searches and then joins every registered thread, so no search still posts
    // to the sink or form once they are destroyed.
    ~WizardRuleThreadTest() override {
        form.Stop();
        threads.JoinAll();
    }

    // Hands every record the searches posted to the form, as the page's sink would.
    void Deliver(std::vector<std::unique_ptr<WizardRuleMessage>> early = {}) {
        // Waits until every search has posted all its records. The held-back records go in before
        // the queued ones, so the form sees them in the order they were posted.
        ASSERT_TRUE(threads.WaitIdle(30s));
        for (auto& record : early) Feed(std::move(record));
        while (auto record = sink->TryPop()) Feed(std::move(record));
    }
    // OnRuleFound reports through selectFirst whether this record made the form select its first
    // rule. The count lets a test check that this happened once for the list shown.
    void Feed(std::unique_ptr<WizardRuleMessage> record) {
        bool selectFirst = false;
        form.OnRuleFound(std::move(record), selectFirst);
        if (selectFirst) ++firstSelections;
    }

    ScratchFolder dir;
    RecordingNotifier notifier;
    tw::ThreadRegistry threads;
    // Shared, because each search started by OnGetConfiguration gets this pointer and posts to it
    // from its thread.
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
    // Declared after threads and sink, so it is destroyed before them.
    WizardRuleForm form{threads};
    int firstSelections = 0;
};

TEST_F(WizardRuleThreadTest, TheValueIsCheckedBeforeASearchStarts) {
    const auto unreadable = [](const char* format) {
        return std::string("The quotation cannot be read in the format \"") + format +
               "\"!\nPlease correct the quotation or its thousands/decimal separator format.";
    };
    struct Case {
        const char* value;
        int separatorRow;
        std::string message;  // empty when the search starts
    };
    // Separator rows as the messages name them: 0 "9.999,99", 1 " 9999,99", 2 "9,999.99", 3 "
    // 9999.99", 5 "9'999,99". For example, "1,234.56" under row 0 has its separators in swapped
    // roles and is refused.
    const Case cases[] = {
        {"", 0, "Please enter the quotation to be extracted!"},
        {"1.234,56", 1, "Please correct quotation's thousands/decimal separator format!"},  // " 9999,99"
        {"12,50", 3, "Please correct quotation's thousands/decimal separator format!"},     // " 9999.99"
        // Values the number reading would take only in part, or with a separator in another role.
        {"1 234,56", 1, unreadable(" 9999,99")},
        {"1 234,56", 5, unreadable("9'999,99")},
        {"1 234,56", 0, unreadable("9.999,99")},
        {"1.234,56", 2, unreadable("9,999.99")},
        {"1,234.56", 0, unreadable("9.999,99")},
        {"1.234,56", 0, ""},
        {"99,99", 0, "Quotation doesn't exist in the specified web page!"},
        {"BID:", 0, "Quotation doesn't exist in the specified web page!"},  // as typed, case and all
        {"12,50", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        notifier.messages.clear();
        form.OnGetConfiguration(c.value, c.separatorRow, notifier, sink);
        if (!c.message.empty()) {
            EXPECT_EQ(notifier.messages, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(notifier.messages.empty());
        }
    }
    // Two cases have an empty message, "1.234,56" and "12,50", both under row 0, so the count of
    // searches is 2.
    EXPECT_EQ(form.CurrentSearch(), 2u) << "only the valid values started a search";
    EXPECT_TRUE(form.ProgressVisible());
    EXPECT_EQ(form.ProgressMaximum(), 384);
    Deliver();
    // Only the second search's records reach the list: its first rule is found before "12,50", and
    // the first rule was selected once, not once per search.
    EXPECT_FALSE(form.ProgressVisible()) << "the last record hides the progress";
    ASSERT_FALSE(form.RuleTexts().empty());
    EXPECT_EQ(form.RuleTexts().front(), "find text \"Bid:\" and skip 1 html tag(s)");
    EXPECT_EQ(firstSelections, 1);
}

// The first search posts until a record carries a rule. A second search then replaces it, and the
// held-back records are fed first, yet none of them may show up.
TEST_F(WizardRuleThreadTest, RecordsOfAReplacedSearchNeverReachTheList) {
    form.OnGetConfiguration("12,50", 0, notifier, sink);
    // Hold back what the first search posted, up to its first rule, until the second has started.
    std::vector<std::unique_ptr<WizardRuleMessage>> early;
    // WaitPop gives null after 30 s without a record, which ends the test instead of looping on.
    do {
        early.push_back(sink->WaitPop(30s));
        ASSERT_NE(early.back(), nullptr);
    } while (!early.back()->m_pRule);
    form.OnGetConfiguration("13,75", 0, notifier, sink);
    Deliver(std::move(early));
    ASSERT_FALSE(form.RuleTexts().empty());
    EXPECT_EQ(form.RuleTexts().front(), "find text \"Ask:\" and skip 1 html tag(s)");
    // Every listed rule must cover a stretch of the semi-html view that ends in the second value,
    // "13,75".
    const std::string page = form.ViewText(1);
    for (int i = 0; i < static_cast<int>(form.RuleTexts().size()); ++i) {
        const auto stretch = form.OnSelChangeRule(i);
        ASSERT_TRUE(stretch);
        EXPECT_EQ(page.substr(stretch->start + stretch->length - 5, 5), "13,75") << form.RuleTexts()[i];
    }

    // A rule chosen and OK: the caller reads it with the separators chosen.
    const auto stretch = form.OnSelChangeRule(0);
    ASSERT_TRUE(stretch);
    EXPECT_TRUE(form.NextEnabled());
    // The stretch is the text before, one "<>" tag and the value, which matches "skip 1 html
    // tag(s)".
    EXPECT_EQ(form.ViewText(1).substr(stretch->start, stretch->length), "Ask:<>13,75");
    // Rule row 0 with separator row 5 ("9'999,99"): OK writes "'" as thousands and "," as decimal
    // separator over the fixture's "." and ",".
    form.OnOk(0, 5);
    EXPECT_EQ(form.m_strTextBefore, "Ask:");
    EXPECT_EQ(form.m_nTags, 1);
    EXPECT_EQ(form.m_strTAUSEND, "'");
    EXPECT_EQ(form.m_strDECIMAL, ",");
}

TEST_F(WizardRuleThreadTest, SwitchingThePageFormEmptiesTheListForGood) {
    form.OnGetConfiguration("12,50", 0, notifier, sink);
    ASSERT_NE(sink->WaitPop(30s), nullptr);
    // Switching to format 2, the text-only form, while the first search is still posting. Its
    // remaining records must leave the list empty, Next disabled and no rule selectable.
    form.OnSelChangeFormat(2, -1, 0);
    Deliver();
    EXPECT_TRUE(form.RuleTexts().empty());
    EXPECT_FALSE(form.NextEnabled());
    EXPECT_FALSE(form.OnSelChangeRule(0));
    // The text-only form finds its own rules.
    form.OnGetConfiguration("12,50", 0, notifier, sink);
    Deliver();
    ASSERT_FALSE(form.RuleTexts().empty());
    // In text.txt a single space separates "Bid:" from "12,50", so the rule skips no numbers and
    // no tags.
    EXPECT_EQ(form.RuleTexts().front(), "find text \"Bid:\" and skip 0 number(s)");
    // OK hands over the number count of the rule chosen there.
    form.OnGetConfiguration("13,75", 0, notifier, sink);
    Deliver();
    const auto& texts = form.RuleTexts();
    // The rule is looked up by its exact text, since the test does not fix its row in the list.
    const auto chosen = std::find(texts.begin(), texts.end(), "find text \"Bid: 12\" and skip 1 number(s)");
    ASSERT_NE(chosen, texts.end());
    const int row = static_cast<int>(chosen - texts.begin());
    ASSERT_TRUE(form.OnSelChangeRule(row));
    form.OnOk(row, 0);
    EXPECT_EQ(form.m_strTextBefore, "Bid: 12");
    EXPECT_EQ(form.m_nFormat, 2);
    EXPECT_EQ(form.m_nTags, 0);
    EXPECT_EQ(form.m_nNumbers, 1);
}

class WizardUrlThreadTest : public ::testing::Test {
protected:
    WizardUrlThreadTest() {
        // Clears the proxy variables so a proxy setting from the environment cannot reroute
        // requests meant for the loopback server.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        // Temporary files go to the scratch folder until the destructor sets the base back to "".
        tw::SetTempBaseForTesting(temp.Path());
        form.m_strName = "BASF";
        form.m_strSymbol = "BAS";
        form.m_strServerName = "Loopback";
    }
    // The server and the download threads are stopped before the temp base is reset, so no
    // download writes after that.
    ~WizardUrlThreadTest() override {
        server.Stop();
        doc.StopDownloadThreads();
        tw::SetTempBaseForTesting("");
    }
    // Runs one download to its final record; gives the path to open.
    std::string Download(const std::string& target) {
        // OnNext starts the download and keeps the Download button disabled while it runs.
        // OnDownloadStatus takes each record in turn, and the path it returns for the final one is
        // the result: empty when the download failed.
        form.OnChangeUrl(server.Url(target));
        form.OnNext(sink);
        EXPECT_FALSE(form.DownloadEnabled());
        for (;;) {
            auto record = sink->WaitPop(30s);
            if (!record) {
                ADD_FAILURE() << "no final record";
                return {};
            }
            const bool final = IsFinalDownloadState(record->m_nState);
            std::string open = form.OnDownloadStatus(std::move(record));
            if (final) return open;
        }
    }
    // Lists the private temp folder: each successful download leaves three files there.
    std::vector<std::string> TempEntries() const { return ScratchFolder::Entries(tw::PrivateTempDir()); }

    ScratchFolder temp;
    tw::test::TestHttpServer server;
    CSekuroDoc doc;
    std::shared_ptr<tw::QueueSink<DownloadStatusRecord>> sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
    WizardUrlForm form{doc};
};

TEST_F(WizardUrlThreadTest, EachDownloadShowsItsPageAndReplacesTheFilesOfTheOneBefore) {
    server.SetResponse("/one", tw::test::TestResponse::Ok("<p>M\xE4rz: 1,00</p>"));
    server.SetResponse("/two", tw::test::TestResponse::Ok("<p>Kurs: 2,00</p>"));
    EXPECT_EQ(form.Title(), "Server Configuration Wizard - [Loopback]");
    const std::string first = Download("/one");
    EXPECT_EQ(std::filesystem::path(first).extension(), ".html");
    EXPECT_EQ(tw::test::ReadFileText(first), "<p>M\xE4rz: 1,00</p>");
    EXPECT_TRUE(form.NextShown());
    EXPECT_EQ(form.StatusText().substr(0, 40), "The file has been successfully downloade");
    EXPECT_EQ(TempEntries().size(), 3u);

    const std::string second = Download("/two");
    // The second download removed the first one's files, so the count stays at three.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(TempEntries().size(), 3u) << "the first download's files are gone";
    // paths[0] is the page Download returned, and paths[2] its text-only form with tags turned
    // into spaces. Taking them makes the test responsible for removing them.
    const WizardUrlForm::PageFiles files = form.TakePageFiles();
    EXPECT_EQ(files.paths[0], second);
    EXPECT_EQ(tw::test::ReadFileText(files.paths[2]), " Kurs: 2,00 ");
    EXPECT_EQ(files.encoding, PageEncoding::Utf8);
    for (const std::string& f : files.paths) tw::RemoveTempFile(f);
}

TEST_F(WizardUrlThreadTest, AFailedDownloadWaitsForAnEditedAddress) {
    EXPECT_EQ(Download("/missing"), "");
    EXPECT_EQ(form.StatusText(), "Error: File not found: /missing");
    EXPECT_TRUE(form.DownloadShown());
    // Download stays shown but disabled after a failure, until OnChangeUrl gives an edited
    // address.
    EXPECT_FALSE(form.DownloadEnabled());
    form.OnChangeUrl(server.Url("/other"));
    EXPECT_TRUE(form.DownloadEnabled());
    EXPECT_EQ(form.StatusText(), "Press next to download the web page");
    EXPECT_TRUE(TempEntries().empty());
}

TEST(WizardUrl, OnlyTheFileNamesExtensionChangesForTheBrowser) {
    // Only a final ".tmp" extension becomes ".html". A ".tmp" inside a folder name, no extension,
    // or ".tmpl" leaves the path unchanged.
    EXPECT_EQ(BrowserPagePath("/tmp/a.tmp/TKW123456.tmp"), "/tmp/a.tmp/TKW123456.html");
    EXPECT_EQ(BrowserPagePath("/tmp/a.tmp/TKW123456"), "/tmp/a.tmp/TKW123456");
    EXPECT_EQ(BrowserPagePath("/tmp/x.tmpl"), "/tmp/x.tmpl");
}

}  // namespace
