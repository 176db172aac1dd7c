// The historical import's download: the time-frame placeholders, the blocks a frame is fetched in, and
// real blocks from the loopback server joined into one page that the document then imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TempFiles.h"
#include "resources/ImportTexts.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ImportDownload.h"
#include "retrieval/ImportForms.h"
#include "support/DocumentFakes.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::ScratchFolder;
using tw::test::TestResponse;

std::string Day(const DateTime& d) { return d.Format("%Y-%m-%d"); }

TEST(ImportDownloadAddress, TimeFramePlaceholdersBecomePlainNumbers) {
    const std::string url =
        "d=[&day_begin]&m=[&month_begin]&m0=[&month_begin-1]&y=[&year_begin]&ys=[&year_begin_short]"
        "&D=[&day_end]&M=[&month_end]&M0=[&month_end-1]&Y=[&year_end]&YS=[&year_end_short]&again=[&day_begin]";
    EXPECT_EQ(ExpandTimeFramePlaceholders(url, DateTime(2005, 1, 9), DateTime(2009, 12, 31, 23, 59, 59)),
              "d=9&m=1&m0=0&y=2005&ys=5&D=31&M=12&M0=11&Y=2009&YS=9&again=9");
    EXPECT_EQ(ExpandTimeFramePlaceholders(url, DateTime::Invalid(), DateTime(2000, 10, 2)),
              "d=-1&m=-1&m0=-2&y=-1&ys=-1&D=2&M=10&M0=9&Y=2000&YS=0&again=-1");
    // The short year keeps both of its digits.
    EXPECT_EQ(ExpandTimeFramePlaceholders("[&year_begin_short]/[&year_end_short]", DateTime(2021, 5, 1),
                                          DateTime(1999, 5, 1)),
              "21/99");
    // Other placeholders are left to the download.
    EXPECT_EQ(ExpandTimeFramePlaceholders("/[&symbol]/[&d]", DateTime(2005, 1, 9), DateTime(2005, 1, 9)),
              "/[&symbol]/[&d]");
}

TEST(ImportDownloadAddress, TheChunkPlaceholderGivesTheBlockLength) {
    struct Case {
        const char* url;
        bool found;
        int days;
        const char* working;
    };
    const Case cases[] = {
        {"http://h/q?a=1[&chunk_365]&b=2", true, 365, "http://h/q?a=1&b=2"},
        {"http://h/q[&chunk_]", true, 200, "http://h/q"},
        {"http://h/q[&chunk_abc]", true, 200, "http://h/q"},
        {"http://h/q[&chunk_0]", true, 200, "http://h/q"},
        {"http://h/q[&chunk_-5]", true, 200, "http://h/q"},
        {"http://h/q[&chunk_99999999]", true, kMaxChunkDays, "http://h/q"},
        {"http://h/q[&chunk_7days]", true, 7, "http://h/q"},
        {"[&chunk_30]http://h/q", false, 0, "[&chunk_30]http://h/q"},  // only after the first character
        {"http://h/q[&chunk_30", false, 0, "http://h/q[&chunk_30"},     // never closed
        {"http://h/q", false, 0, "http://h/q"},
    };
    for (const Case& c : cases) {
        const ChunkPlaceholder chunk = FindChunkPlaceholder(c.url);
        EXPECT_EQ(chunk.found, c.found) << c.url;
        EXPECT_EQ(chunk.days, c.days) << c.url;
        EXPECT_EQ(chunk.workingUrl, c.working) << c.url;
    }
}

TEST(ImportDownloadAddress, BlockPlan) {
    struct Case {
        const char* name;
        const char* chunk;
        DateTime begin;
        DateTime end;
        bool chunkMode;
        std::vector<std::string> blocks;  // "begin..end", the last one marked with "!"
    };
    const Case cases[] = {
        {"short range", "[&chunk_200]", DateTime(2020, 1, 1), DateTime(2020, 3, 1), false,
         {"2020-01-01..2020-03-01!"}},
        {"exactly one block", "[&chunk_200]", DateTime(2020, 1, 1), DateTime(2020, 7, 19), false,
         {"2020-01-01..2020-07-19!"}},
        {"one day more", "[&chunk_200]", DateTime(2020, 1, 1), DateTime(2020, 7, 20), true,
         {"2020-01-01..2020-07-19", "2020-07-19..2020-07-20!"}},
        {"N = 0 is 200 days", "[&chunk_0]", DateTime(2020, 1, 1), DateTime(2021, 1, 1), true,
         {"2020-01-01..2020-07-19", "2020-07-19..2021-01-01!"}},
        {"negative N is 200 days", "[&chunk_-5]", DateTime(2020, 1, 1), DateTime(2021, 1, 1), true,
         {"2020-01-01..2020-07-19", "2020-07-19..2021-01-01!"}},
        {"absurd N is one block", "[&chunk_99999999]", DateTime(1990, 1, 1), DateTime(2020, 1, 1), false,
         {"1990-01-01..2020-01-01!"}},
        {"blocks share their boundary", "[&chunk_365]", DateTime(2010, 1, 1), DateTime(2016, 3, 1), true,
         {"2010-01-01..2011-01-01", "2011-01-01..2012-01-01", "2012-01-01..2012-12-31", "2012-12-31..2013-12-31",
          "2013-12-31..2014-12-31", "2014-12-31..2015-12-31", "2015-12-31..2016-03-01!"}},
    };
    for (const Case& c : cases) {
        const int days = FindChunkPlaceholder(std::string("http://h/q") + c.chunk).days;
        EXPECT_EQ(ImportBlockPlan(c.begin, c.end, days).ChunkMode(), c.chunkMode) << c.name;
        std::vector<std::string> blocks;
        for (const ImportBlock& b : PlanImportBlocks(c.begin, c.end, days))
            blocks.push_back(Day(b.begin) + ".." + Day(b.end) + (b.last ? "!" : ""));
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

TEST(ImportDownloadAddress, AtMost21BlocksAndAnEmptyBlockAfterDataEndsTheFetching) {
    // Seven-day blocks over five years: offsets 0 to 140 days, and then the page counts as loaded.
    const std::vector<ImportBlock> blocks = PlanImportBlocks(DateTime(2010, 1, 1), DateTime(2015, 1, 1), 7);
    ASSERT_EQ(blocks.size(), 21u);
    EXPECT_EQ(Day(blocks.back().begin) + ".." + Day(blocks.back().end), "2010-05-21..2010-05-28");
    EXPECT_FALSE(blocks.back().last);
    EXPECT_EQ(blocks.back().number, 21);

    ImportBlockPlan plan(DateTime(2010, 1, 1), DateTime(2015, 1, 1), 7);
    EXPECT_TRUE(plan.Advance(0)) << "the first block never ends it";
    EXPECT_TRUE(plan.Advance(200)) << "nor does an empty block before any data (a security listed later)";
    EXPECT_TRUE(plan.Advance(201));
    EXPECT_FALSE(plan.Advance(200)) << "200 bytes over the three forms is an empty answer";
}

// ---------------------------------------------------------------- through the loopback server

// "D-M-YYYY,open,high,low,close,volume" lines for every day from `from` to `to`, both included.
std::string Lines(const DateTime& from, const DateTime& to) {
    std::string text;
    for (DateTime d = from; d <= to; d = d.AddDays(1)) {
        const double close = 100 + d.GetDayOfYear();
        text += tw::FormatText("%i-%i-%i,%.2f,%.2f,%.2f,%.2f,1000\n", d.GetDay(), d.GetMonth(), d.GetYear(), close,
                               close + 1, close - 1, close);
    }
    return text;
}

class ImportDownloadTest : public tw::test::DocumentFixture {
protected:
    ImportDownloadTest() {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
    }
    ~ImportDownloadTest() override {
        server.Stop();
        Doc().StopDownloadThreads();
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>()) << "files left behind";
        tw::SetTempBaseForTesting("");
    }

    // The path and query of the block from `b` to `e` for the address pattern used below.
    static std::string Target(const DateTime& b, const DateTime& e) {
        return ExpandTimeFramePlaceholders("/hist?s=BAS&a=[&day_begin].[&month_begin-1].[&year_begin]"
                                           "&b=[&day_end].[&month_end-1].[&year_end]",
                                           b, e);
    }
    std::string Url(const std::string& chunk) const {
        return server.Url("/hist?s=[&symbol]&a=[&day_begin].[&month_begin-1].[&year_begin]"
                          "&b=[&day_end].[&month_end-1].[&year_end]" +
                          chunk);
    }

    ImportDownload::Request Request(const std::string& url, const DateTime& begin, const DateTime& end) {
        ImportDownload::Request r;
        r.url = url;
        r.symbol = "BAS";
        r.begin = begin;
        r.end = end;
        return r;
    }

    // Hands records to the download until it has ended; `statuses` collects what it showed.
    ImportDownload::Outcome RunToEnd(ImportDownload& download, std::vector<std::string>* statuses = nullptr) {
        for (;;) {
            std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(30s);
            if (!record) {
                ADD_FAILURE() << "the download never ended";
                return ImportDownload::Outcome::kFailed;
            }
            const ImportDownload::Outcome outcome = download.OnRecord(std::move(record));
            if (statuses) statuses->push_back(download.StatusText());
            if (outcome != ImportDownload::Outcome::kRunning && outcome != ImportDownload::Outcome::kIgnored)
                return outcome;
        }
    }

    ScratchFolder m_temp;
    tw::test::TestHttpServer server;
    std::shared_ptr<tw::QueueSink<ImportDownloadRecord>> sink = std::make_shared<tw::QueueSink<ImportDownloadRecord>>();
};

TEST_F(ImportDownloadTest, AChunkedImportJoinsTheBlocksAndStoresEveryQuotationOnce) {
    const DateTime begin(2021, 1, 1), end(2021, 3, 15);
    // Thirty-day blocks: 1 Jan - 31 Jan, 31 Jan - 2 Mar, 2 Mar - 15 Mar; each lists both of its ends.
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, 30);
    ASSERT_EQ(blocks.size(), 3u);
    std::string joined;
    for (const ImportBlock& b : blocks) {
        server.SetResponse(Target(b.begin, b.end), TestResponse::Ok(Lines(b.begin, b.end)));
        joined += Lines(b.begin, b.end);
    }

    const ItemId item = Add("BASF");
    ImportForm form(Doc());
    form.m_strURL = Url("[&chunk_30]");
    form.m_strSymbol = "BAS";
    form.m_begin = begin;
    form.m_end = end;
    form.m_nConversion = ImportDownload::kRaw;
    form.m_strThousands = "";
    form.m_strDecimal = ".";
    ASSERT_EQ(form.Open(sink, nullptr), ImportForm::Outcome::kStay);
    ASSERT_EQ(form.OnStart(), ImportForm::Outcome::kStay);
    std::vector<std::string> statuses;
    ASSERT_EQ(RunToEnd(form.Download(), &statuses), ImportDownload::Outcome::kLoaded);

    std::vector<std::string> targets;
    for (const tw::test::RecordedRequest& r : server.Requests()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{Target(blocks[0].begin, blocks[0].end),
                                                 Target(blocks[1].begin, blocks[1].end),
                                                 Target(blocks[2].begin, blocks[2].end)}));
    EXPECT_EQ(tw::test::ReadFileText(form.ResultFile()), joined);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Downloading block 3: 0 KB"), statuses.end());
    EXPECT_EQ(form.StatusText(), "The file has been successfully loaded.\r\nPress \"Next\" to import quotations.");

    EXPECT_EQ(form.ListName(), Url("[&chunk_30]")) << "the blocks' address as given";
    DateTime from = begin, to = end;
    ASSERT_TRUE(ImportLoadedPage(Doc(), item, form, from, to, false));
    const std::vector<CKurs> stored = Doc().GetQuotationListCopy(item);
    ASSERT_EQ(stored.size(), 74u) << "1 January to 15 March, the shared boundary days once";
    for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_EQ(Day(stored[i].m_date), Day(stored[i - 1].m_date.AddDays(1)));
    EXPECT_EQ(stored.back().m_dClose, 100 + 74);
    form.DeleteFiles();
}

TEST_F(ImportDownloadTest, ErrorsOfTheFirstBlockKeepTheEarlierPage) {
    server.SetResponse("/earlier", TestResponse::Ok("1-1-2021,1,1,1,1,1\n"));
    ImportDownload download(Doc());
    download.Start(Request(server.Url("/earlier"), DateTime(2021, 1, 1), DateTime(2021, 2, 1)), sink);
    ASSERT_EQ(RunToEnd(download), ImportDownload::Outcome::kLoaded);
    const std::string earlier = download.File(ImportDownload::kRaw);
    EXPECT_EQ(download.Address(), server.Url("/earlier"));

    server.SetResponse("/large", TestResponse::Ok(std::string(1 << 20, ' ')));
    struct Case {
        std::string url;
        std::string status;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {"gopher://127.0.0.1/x", "Error: Incorrect Import URL!"},
        {server.Url("/missing?from=[&year_begin]"), "Error: File not found: " + server.Url("/missing?from=2021")},
        {server.Url("/large"), "Error: Could not write the downloaded file! (File too large)", 500 << 10},
    };
    for (const Case& c : cases) {
        std::optional<tw::test::FileSizeLimit> limit;
        if (c.fileSizeLimit != RLIM_INFINITY) limit.emplace(c.fileSizeLimit);
        download.Start(Request(c.url, DateTime(2021, 1, 1), DateTime(2021, 2, 1)), sink);
        EXPECT_EQ(RunToEnd(download), ImportDownload::Outcome::kFailed) << c.url;
        limit.reset();
        EXPECT_EQ(download.StatusText(), c.status);
        EXPECT_EQ(download.File(ImportDownload::kRaw), earlier);
        EXPECT_EQ(tw::test::ReadFileText(earlier), "1-1-2021,1,1,1,1,1\n");
        EXPECT_EQ(download.Address(), server.Url("/earlier")) << "the address of the page it holds";
    }
}

TEST_F(ImportDownloadTest, ALaterBlockThatFailsLeavesWhatWasJoinedAndSaysWhatIsMissing) {
    const DateTime begin(2021, 1, 1), end(2021, 6, 1);
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, 30);
    ASSERT_EQ(blocks.size(), 6u);
    const std::string missing =
        "Blocks %i to 6 are missing; the blocks before them have been loaded.\r\nPress \"Next\" to import their "
        "quotations.";
    TestResponse cut = TestResponse::Ok(Lines(blocks[5].begin, blocks[5].end));
    cut.dropAfterBytes = 40;
    const struct {
        const char* name;
        std::size_t failing;
        TestResponse answer;
        std::string why;  // the first line of the status; the transfer's own words follow "Block 6 ...: "
        std::string what;
    } cases[] = {
        {"not found", 1, TestResponse::Status(404),
         "Block 2 could not be loaded: Error: File not found: " + server.Url(Target(blocks[1].begin, blocks[1].end)),
         tw::FormatText(missing.c_str(), 2)},
        {"a server error after the retries", 2, TestResponse::Status(500),
         "Block 3 could not be loaded: Error: Internal Server Error!", tw::FormatText(missing.c_str(), 3)},
        {"the last block cut short", 5, cut, "Block 6 could not be loaded: ",
         "Block 6, the last, is missing; the blocks before it have been loaded.\r\nPress \"Next\" to import their "
         "quotations."},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::string target = Target(blocks[b].begin, blocks[b].end);
            if (b == c.failing) {
                server.SetResponse(target, c.answer);
            } else {
                server.SetResponse(target, TestResponse::Ok(Lines(blocks[b].begin, blocks[b].end)));
                if (b < c.failing) joined += Lines(blocks[b].begin, blocks[b].end);
            }
        }
        ImportForm form(Doc());
        form.m_strURL = Url("[&chunk_30]");
        form.m_strSymbol = "BAS";
        form.m_begin = begin;
        form.m_end = end;
        ASSERT_EQ(form.Open(sink, nullptr), ImportForm::Outcome::kStay);
        ASSERT_EQ(form.OnStart(), ImportForm::Outcome::kStay);
        while (form.Downloading()) {
            std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(30s);
            ASSERT_TRUE(record) << c.name << ": the download never ended";
            EXPECT_EQ(form.OnRecord(std::move(record)), ImportForm::Outcome::kStay) << c.name;
        }
        const std::string& status = form.StatusText();
        EXPECT_EQ(status.substr(0, status.find("\r\n")).rfind(c.why, 0), 0u) << c.name << ": " << status;
        EXPECT_EQ(status.substr(status.find("\r\n") + 2), c.what) << c.name;
        // What arrived is offered for import, and the user decides.
        EXPECT_TRUE(form.OkVisible()) << c.name;
        EXPECT_EQ(tw::test::ReadFileText(form.ResultFile()), joined) << c.name;
        form.DeleteFiles();
    }
}

TEST_F(ImportDownloadTest, AnEmptyBlockEndsTheFetchingOnlyOnceDataHasArrived) {
    const DateTime begin(2021, 1, 1), end(2021, 6, 1);
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, 30);
    ASSERT_EQ(blocks.size(), 6u);
    // Seventy bytes in each of the three forms: 210 over the block, more than an empty answer.
    const std::string small = std::string(69, 'x') + "\n";
    const struct {
        const char* name;
        std::vector<const char*> bodies;  // "" empty, "x" the block's lines, "s" the small answer
        std::size_t requested;
    } cases[] = {
        {"empty after data", {"x", "", "x", "x", "x", "x"}, 2},
        {"empty before data: a security listed later", {"", "", "x", "", "x", "x"}, 4},
        {"a small answer in every form", {"x", "s", "x", "x", "x", "x"}, 6},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::string kind = c.bodies[b];
            const std::string body = kind == "x" ? Lines(blocks[b].begin, blocks[b].end) : kind == "s" ? small : "";
            server.SetResponse(Target(blocks[b].begin, blocks[b].end), TestResponse::Ok(body));
            if (b < c.requested) joined += body;
        }
        const std::size_t before = server.Requests().size();
        ImportDownload download(Doc());
        download.Start(Request(Url("[&chunk_30]"), begin, end), sink);
        EXPECT_EQ(RunToEnd(download), ImportDownload::Outcome::kLoaded) << c.name;
        EXPECT_EQ(server.Requests().size() - before, c.requested) << c.name;
        EXPECT_EQ(tw::test::ReadFileText(download.File(ImportDownload::kRaw)), joined) << c.name;
    }
}

TEST_F(ImportDownloadTest, ABlockThatCannotBeJoinedLeavesThePageAsItWas) {
    const DateTime begin(2021, 1, 1), end(2021, 3, 1);
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, 30);
    ASSERT_EQ(blocks.size(), 2u);
    server.SetResponse(Target(blocks[0].begin, blocks[0].end), TestResponse::Ok(Lines(blocks[0].begin, blocks[0].end)));
    TestResponse second = TestResponse::Ok(Lines(blocks[1].begin, blocks[1].end));
    second.gate = "second";
    server.SetResponse(Target(blocks[1].begin, blocks[1].end), second);

    ImportDownload download(Doc());
    download.Start(Request(Url("[&chunk_30]"), begin, end), sink);
    while (download.File(ImportDownload::kRaw).empty()) {
        std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(30s);
        ASSERT_TRUE(record) << "the first block never arrived";
        ASSERT_EQ(download.OnRecord(std::move(record)), ImportDownload::Outcome::kRunning);
    }
    // The raw form takes the second block, then its semi-HTML form cannot be written.
    std::filesystem::remove(download.File(ImportDownload::kSemiHtml));
    server.OpenGate("second");
    EXPECT_EQ(RunToEnd(download), ImportDownload::Outcome::kLoadedPartly);
    EXPECT_EQ(tw::test::ReadFileText(download.File(ImportDownload::kRaw)), Lines(blocks[0].begin, blocks[0].end));
    EXPECT_EQ(download.StatusText().rfind("Block 2 could not be loaded: Error: the downloaded blocks could not be "
                                          "joined (",
                                          0),
              0u)
        << download.StatusText();
}

// "D-M-YYYY 20:00,close" lines for every day from the day of `to` back to the day of `from`, newest first.
std::string NewestFirst(const DateTime& from, const DateTime& to) {
    std::string text;
    const DateTime first(from.GetYear(), from.GetMonth(), from.GetDay());
    for (DateTime d(to.GetYear(), to.GetMonth(), to.GetDay()); d >= first; d = d.AddDays(-1))
        text += tw::FormatText("%i-%i-%i 20:00,%i\n", d.GetDay(), d.GetMonth(), d.GetYear(), d.GetDayOfYear());
    return text;
}

TEST_F(ImportDownloadTest, AHistoryListedNewestFirstOrListedLateIsStoredWhole) {
    tw::test::FakeRangeDialog range;
    hooks.importRange = &range;
    // The source page's end carries the time of day it was set at, before the quotations' 20:00.
    const DateTime begin(2021, 1, 1), end(2023, 12, 31, 10, 0, 0);
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, 200);
    ASSERT_EQ(blocks.size(), 6u);
    const struct {
        const char* name;
        DateTime listed;
    } cases[] = {
        {"listed from the start", begin},
        {"listed from block 4 on", DateTime(2022, 9, 1)},
    };
    for (const auto& c : cases) {
        for (const ImportBlock& b : blocks) {
            const std::string body = b.end < c.listed ? "" : NewestFirst(std::max(b.begin, c.listed), b.end);
            server.SetResponse(Target(b.begin, b.end), TestResponse::Ok(body));
        }
        const ItemId item = Add(c.name);
        ImportForm form(Doc());
        form.m_strURL = Url("[&chunk_200]");
        form.m_strSymbol = "BAS";
        form.m_strDataFormat = "[&day]-[&month]-[&year] [&hour]:[&minute],[&quotation_close]";
        form.m_begin = begin;
        form.m_end = end;
        ASSERT_EQ(form.Open(sink, nullptr), ImportForm::Outcome::kStay);
        ASSERT_EQ(form.OnStart(), ImportForm::Outcome::kStay);
        ASSERT_EQ(RunToEnd(form.Download()), ImportDownload::Outcome::kLoaded) << c.name;

        // "Next >": the range the dialog proposes is taken as it stands.
        DateTime from = begin, to = end;
        ASSERT_TRUE(ImportLoadedPage(Doc(), item, form, from, to, true)) << c.name;
        const std::vector<CKurs> stored = Doc().GetQuotationListCopy(item);
        const long days = std::lround(DateTime(2024, 1, 1).DaysSince(c.listed));
        ASSERT_EQ(static_cast<long>(stored.size()), days) << c.name;
        const DateTime firstDay(c.listed.GetYear(), c.listed.GetMonth(), c.listed.GetDay(), 20, 0, 0);
        EXPECT_TRUE(stored.front().m_date == firstDay) << c.name;
        EXPECT_TRUE(stored.back().m_date == DateTime(2023, 12, 31, 20, 0, 0)) << c.name;
        form.DeleteFiles();
    }
}

TEST_F(ImportDownloadTest, ARestartDropsTheRecordsOfTheOlderRun) {
    TestResponse held = TestResponse::Ok("old page");
    held.gate = "old";
    server.SetResponse("/old", held);
    server.SetResponse("/new", TestResponse::Ok("new page"));
    ImportDownload download(Doc());
    download.Start(Request(server.Url("/old"), DateTime(2021, 1, 1), DateTime(2021, 2, 1)), sink);
    ASSERT_TRUE(server.WaitForGate("old", 30s));
    download.Start(Request(server.Url("/new"), DateTime(2021, 1, 1), DateTime(2021, 2, 1)), sink);
    EXPECT_EQ(RunToEnd(download), ImportDownload::Outcome::kLoaded);
    server.OpenGate("old");
    ASSERT_TRUE(Doc().GetDownloadThreads().WaitIdle(30s));
    while (auto late = sink->TryPop()) EXPECT_EQ(download.OnRecord(std::move(late)), ImportDownload::Outcome::kIgnored);
    EXPECT_EQ(tw::test::ReadFileText(download.File(ImportDownload::kRaw)), "new page");
    download.DeleteFiles();
    EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>())
        << "the old run's page went with its record";
}

}  // namespace
