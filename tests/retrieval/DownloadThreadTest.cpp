#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/GeneralOptions.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadPool.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/download.h"
#include "retrieval/filtering.h"
#include "support/RegExpClock.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestTlsServer.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::FileExists;
using tw::test::ReadFileText;
using tw::test::ScratchFolder;
using tw::test::TestHttpServer;
using tw::test::TestResponse;
using Records = std::vector<std::unique_ptr<DownloadStatusRecord>>;

namespace {

// Long enough for any loaded machine; a download still running then is a hang.
using tw::test::kBound;

const DateTime kNow(2016, 3, 1, 10, 5, 0);

std::unique_ptr<DownloadJob> TextJob(std::uint64_t id, const std::string& textBefore = "Price:", int form = 0) {
    auto job = std::make_unique<DownloadJob>();
    job->m_nId = id;
    job->m_szName = "Item " + std::to_string(id);
    job->m_szThousands = ".";
    job->m_szDecimal = ",";
    job->m_szTextBeforeValue = textBefore;
    job->m_nPageForm = form;
    return job;
}

std::unique_ptr<DownloadJob> RuleJob(std::uint64_t id, std::string rule) {
    auto job = TextJob(id);
    job->m_nMethod = 1;
    BuildImportFormatRegExp(rule, job->m_groups, ",", ".");
    job->m_szRule = rule;
    return job;
}

std::vector<int> States(const Records& records, std::uint64_t jobId) {
    std::vector<int> states;
    for (const auto& r : records) {
        if (r->m_nJobId == jobId) {
            states.push_back(r->m_nState);
        }
    }
    return states;
}

// The one final record of a job; null (and a failure) unless there is exactly one.
const DownloadStatusRecord* Final(const Records& records, std::uint64_t jobId) {
    const DownloadStatusRecord* found = nullptr;
    int count = 0;
    for (const auto& r : records) {
        if (r->m_nJobId == jobId && IsFinalDownloadState(r->m_nState)) {
            found = r.get();
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << "final records of job " << jobId;
    return count == 1 ? found : nullptr;
}

std::ptrdiff_t IndexOfFinal(const Records& records, std::uint64_t jobId) {
    const auto it = std::find_if(records.begin(), records.end(), [jobId](const auto& r) {
        return r->m_nJobId == jobId && IsFinalDownloadState(r->m_nState);
    });
    return it - records.begin();
}

class DownloadThread : public ::testing::Test {
protected:
    void SetUp() override {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_base.Path());
        tw::SetClockForTesting(&m_clock);
        g_bAbortDownloads = false;
    }

    void TearDown() override {
        g_bAbortDownloads = true;  // nothing may be left running
        m_threads.JoinAll();
        g_bAbortDownloads = false;
        m_seen.clear();
        while (m_sink->TryPop()) {
        }
        // Every page and converted form was removed, or handed over and removed with its record.
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetClockForTesting(nullptr);
        tw::SetTempBaseForTesting("");
    }

    std::unique_ptr<CDownloadParam> Request(const std::string& url) const {
        auto p = std::make_unique<CDownloadParam>();
        p->m_szURL = url;
        p->m_nTimeout = 30;
        p->m_pSink = m_sink;
        return p;
    }

    void Start(std::unique_ptr<CDownloadParam> p) { StartQuotationDownload(m_threads, std::move(p)); }

    // Collects records until one satisfies `pred`; null when none came in time.
    const DownloadStatusRecord* WaitForRecord(const std::function<bool(const DownloadStatusRecord&)>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            auto r = m_sink->WaitPop(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
            if (!r) {
                break;
            }
            m_seen.push_back(std::move(r));
            if (pred(*m_seen.back())) {
                return m_seen.back().get();
            }
        }
        ADD_FAILURE() << "the awaited record did not come";
        return nullptr;
    }

    // Waits until every started thread has ended; then all their records are in.
    Records& Finish() {
        EXPECT_TRUE(m_threads.WaitIdle(kBound)) << "a download did not end";
        while (auto r = m_sink->TryPop()) {
            m_seen.push_back(std::move(r));
        }
        return m_seen;
    }

    Records& RunToEnd(std::unique_ptr<CDownloadParam> p) {
        Start(std::move(p));
        return Finish();
    }

    std::vector<std::string> TargetsStartingWith(const std::string& prefix) const {
        std::vector<std::string> targets;
        for (const auto& q : m_server.Requests()) {
            if (q.target.rfind(prefix, 0) == 0) {
                targets.push_back(q.target);
            }
        }
        return targets;
    }

    ScratchFolder m_base;
    tw::FixedClock m_clock{kNow};
    TestHttpServer m_server;
    std::shared_ptr<tw::QueueSink<DownloadStatusRecord>> m_sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
    Records m_seen;
    tw::ThreadRegistry m_threads;  // last, so it is joined before the rest goes
};

TEST_F(DownloadThread, FetchesThePageAndReportsEveryStep) {
    const std::string page = "<html>Price: 12,34 EUR " + std::string(30'000, 'x') + "</html>";
    m_server.SetResponse("/quote?id=1", TestResponse::Ok(page));
    auto p = Request(m_server.Url("/quote?id=1"));
    p->AddJob(TextJob(7));
    Records& records = RunToEnd(std::move(p));

    EXPECT_EQ(States(records, 7), (std::vector<int>{DOWNLOAD_INITIALIZED, DOWNLOAD_CONNECTING, DOWNLOAD_CONNECTED,
                                                    DOWNLOAD_PROGRESS, DOWNLOAD_PROGRESS, DOWNLOAD_PROGRESS,
                                                    DOWNLOAD_CONVERTING, DOWNLOAD_EXTRACTING, DOWNLOAD_FINISHED}));
    std::vector<std::pair<int, int>> progress;
    for (const auto& r : records) {
        if (r->m_nState == DOWNLOAD_PROGRESS) {
            progress.emplace_back(r->m_nKBRead, r->m_nKBTotal);
        }
        EXPECT_EQ(r->m_nThreadId, records.front()->m_nThreadId);
        EXPECT_EQ(r->m_szItemName, "Item 7");
    }
    const int total = static_cast<int>(page.size() / 1024);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{10, total}, {20, total}, {total, total}}));

    const DownloadStatusRecord* result = Final(records, 7);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->m_nState, DOWNLOAD_FINISHED);
    ASSERT_NE(result->m_pKurs, nullptr);
    EXPECT_DOUBLE_EQ(result->m_pKurs->m_dClose, 12.34);
    EXPECT_EQ(result->m_pKurs->m_date, kNow);
    EXPECT_EQ(result->m_nMessage, WM_DOWNLOAD_STATUS);
    EXPECT_NE(result->m_szThirdFile, "");
    EXPECT_FALSE(FileExists(result->m_szThirdFile));  // the page went once its jobs were served

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("Accept"), "text/*");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Tickwise");
    EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
}

TEST_F(DownloadThread, ServerErrorsGetThreeAttempts) {
    struct Case {
        std::string target;
        std::vector<int> statuses;
        std::size_t requests;
        int state;
        int detail;
    };
    const Case cases[] = {
        {"/flaky", {503, 503, 200}, 3, DOWNLOAD_FINISHED, 0},
        {"/down", {503}, 3, DOWNLOAD_ERROR, DownloadDetail::kServerError},
        {"/gone", {502, 404}, 2, DOWNLOAD_ERROR, DownloadDetail::kFileNotFound},
        {"/forbidden", {403}, 1, DOWNLOAD_ERROR, DownloadDetail::kBadRequest},
        {"/odd", {304}, 1, DOWNLOAD_ERROR, DownloadDetail::kMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<TestResponse> answers;
        for (const int s : c.statuses) {
            answers.push_back(s == 200 ? TestResponse::Ok("Price: 5") : TestResponse::Status(s));
        }
        m_server.SetSequence(c.target, answers);
        auto p = Request(m_server.Url(c.target));
        p->AddJob(TextJob(1));
        const auto started = std::chrono::steady_clock::now();
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        EXPECT_EQ(m_server.RequestCount(c.target), c.requests);
        if (c.requests == 3) {  // two pauses of 500 ms between the attempts
            EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
        }
        const DownloadStatusRecord* result = Final(records, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, c.state);
        EXPECT_EQ(result->m_nDetail, c.detail);
    }
}

// A dated page that does not exist steps back over earlier dates: days, or hours or minutes when the
// URL has no day.
TEST_F(DownloadThread, MissingDatedPagesStepBack) {
    struct Case {
        std::string templ;
        std::vector<std::string> present;
        bool dateGiven;
        std::vector<std::string> requested;
        int state;
    };
    const Case cases[] = {
        {"/d?[&y][&m][&d]", {"/d?20160229"}, false, {"/d?20160301", "/d?20160229"}, DOWNLOAD_FINISHED},
        {"/e?[&y][&m][&d]", {}, false, {"/e?20160301", "/e?20160229", "/e?20160228", "/e?20160227"}, DOWNLOAD_ERROR},
        {"/f?[&y][&m][&d]", {"/f?20160229"}, true, {"/f?20160301"}, DOWNLOAD_ERROR},
        {"/w?[&dw]", {"/w?1"}, false, {"/w?2", "/w?1"}, DOWNLOAD_FINISHED},
        {"/h?[&h]-[&min]", {"/h?09-05"}, false, {"/h?10-05", "/h?09-05"}, DOWNLOAD_FINISHED},
        {"/m?[&min]", {"/m?03"}, false, {"/m?05", "/m?04", "/m?03"}, DOWNLOAD_FINISHED},
        {"/y?[&m]/[&y]", {}, false, {"/y?03/2016", "/y?03/2016", "/y?03/2016", "/y?03/2016"}, DOWNLOAD_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        for (const std::string& target : c.present) {
            m_server.SetResponse(target, TestResponse::Ok("Price: 7,5"));
        }
        auto p = Request(m_server.Url(c.templ));
        p->m_bDateGiven = c.dateGiven;
        p->m_referenceTime = c.dateGiven ? kNow : DateTime::Invalid();
        p->AddJob(TextJob(1));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        EXPECT_EQ(TargetsStartingWith(c.templ.substr(0, 3)), c.requested);
        const DownloadStatusRecord* result = Final(records, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, c.state);
        if (c.state == DOWNLOAD_FINISHED) {
            // The page of an earlier date, but the quotation of the reference time.
            ASSERT_NE(result->m_pKurs, nullptr);
            EXPECT_EQ(result->m_pKurs->m_date, kNow);
            EXPECT_EQ(result->m_szURL, m_server.Url(c.templ));
        } else {
            // The failure names a real address: the one of the reference time.
            EXPECT_EQ(result->m_nDetail, DownloadDetail::kFileNotFound);
            EXPECT_EQ(result->m_szURL, m_server.Url(c.requested.front()));
        }
    }

    // A server in trouble gets its attempts at the same date.
    m_server.SetSequence("/s?20160301", {TestResponse::Status(503), TestResponse::Ok("Price: 1")});
    auto p = Request(m_server.Url("/s?[&y][&m][&d]"));
    p->AddJob(TextJob(2));
    m_seen.clear();
    Records& records = RunToEnd(std::move(p));
    EXPECT_EQ(TargetsStartingWith("/s?"), (std::vector<std::string>{"/s?20160301", "/s?20160301"}));
    ASSERT_NE(Final(records, 2), nullptr);
    EXPECT_EQ(Final(records, 2)->m_nState, DOWNLOAD_FINISHED);
}

TEST_F(DownloadThread, TransfersEndAtTheTimeOut) {
    TestResponse held = TestResponse::Ok("Price: 1" + std::string(20'000, ' '));
    held.gate = "never";
    held.gateAfterBytes = 2'000;
    m_server.SetResponse("/held", held);
    m_server.SetResponse("/big", TestResponse::Ok("Price: 1" + std::string(30'000, ' ')));
    struct Case {
        std::string target;
        std::uint32_t timeout;
    };
    for (const Case& c : {Case{"/held", 1}, Case{"/big", 0}}) {
        SCOPED_TRACE(c.target);
        auto p = Request(m_server.Url(c.target));
        p->m_nTimeout = c.timeout;
        p->AddJob(TextJob(1));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        const DownloadStatusRecord* result = Final(records, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, DOWNLOAD_ERROR);
        EXPECT_EQ(result->m_nDetail, DownloadDetail::kTimeout);
    }
}

// The time-out bounds the body: a server that takes as long as the time-out to begin its answer is waited for.
TEST_F(DownloadThread, ASlowAnswerIsWaitedForBeyondTheTimeOut) {
    TestResponse slow = TestResponse::Ok("Price: 4,25");
    slow.delay = 3s;
    m_server.SetResponse("/slow", slow);
    auto p = Request(m_server.Url("/slow"));
    p->m_nTimeout = 3;
    p->AddJob(TextJob(1));
    Records& records = RunToEnd(std::move(p));
    const DownloadStatusRecord* result = Final(records, 1);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->m_nState, DOWNLOAD_FINISHED) << result->m_nDetail;
    EXPECT_DOUBLE_EQ(result->m_pKurs->m_dClose, 4.25);
}

TEST_F(DownloadThread, AbortWhileWaitingForASlot) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 1"));
    auto slots = std::make_shared<tw::CountingSemaphore>(0, 1);  // every slot taken
    auto p = Request(m_server.Url("/q"));
    p->m_pSync = slots;
    p->AddJob(TextJob(1));
    p->AddJob(TextJob(2));
    Start(std::move(p));
    ASSERT_NE(WaitForRecord([](const auto& r) { return r.m_nState == DOWNLOAD_INITIALIZED && r.m_nJobId == 2; }),
              nullptr);
    g_bAbortDownloads = true;
    Records& records = Finish();
    for (const std::uint64_t id : {1u, 2u}) {
        const DownloadStatusRecord* result = Final(records, id);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, DOWNLOAD_ABORTED);
    }
    EXPECT_EQ(m_server.Requests().size(), 0u);
    EXPECT_EQ(slots->Available(), 0);  // the slot it never got is not given back either
}

TEST_F(DownloadThread, AbortWhileTransferring) {
    TestResponse slow = TestResponse::Ok("Price: 1" + std::string(20'000, ' '));
    slow.gate = "body";
    slow.gateAfterBytes = 3'000;
    m_server.SetResponse("/slow", slow);
    auto slots = std::make_shared<tw::CountingSemaphore>(1, 1);
    auto p = Request(m_server.Url("/slow"));
    p->m_pSync = slots;
    p->AddJob(TextJob(1));
    Start(std::move(p));
    ASSERT_TRUE(m_server.WaitForGate("body", kBound));
    ASSERT_NE(WaitForRecord([](const auto& r) { return r.m_nState == DOWNLOAD_CONNECTED; }), nullptr);
    g_bAbortDownloads = true;
    Records& records = Finish();
    const DownloadStatusRecord* result = Final(records, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nState, DOWNLOAD_ABORTED);
    EXPECT_EQ(slots->Available(), 1);
}

// A job waiting for another item's job sees the abort within one wait slice; the jobs that wait for it
// are released.
TEST_F(DownloadThread, AbortWhileWaitingForADependency) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 1"));
    const auto never = DownloadJob::CreateDependencyEvent();
    const auto downstream = DownloadJob::CreateDependencyEvent();
    auto job = TextJob(1);
    job->SetWaitHandle(never);
    job->AddEventToSignal(downstream);
    auto p = Request(m_server.Url("/q"));
    p->AddJob(std::move(job));
    Start(std::move(p));
    ASSERT_NE(WaitForRecord([](const auto& r) { return r.m_nState == DOWNLOAD_WAITING; }), nullptr);
    g_bAbortDownloads = true;
    Records& records = Finish();
    const DownloadStatusRecord* result = Final(records, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nState, DOWNLOAD_ABORTED);
    EXPECT_TRUE(downstream->IsSet());
}

TEST_F(DownloadThread, BrokenConnectionsAreErrorsForEveryJob) {
    TestResponse dropped = TestResponse::Ok("Price: 1" + std::string(10'000, ' '));
    dropped.dropAfterBytes = 3'000;
    m_server.SetResponse("/dropped", dropped);
    TestHttpServer gone;
    const std::string closedPort = gone.Url("/q");
    gone.Stop();

    for (const std::string& url : {m_server.Url("/dropped"), closedPort}) {
        SCOPED_TRACE(url);
        auto p = Request(url);
        p->AddJob(TextJob(1));
        p->AddJob(TextJob(2));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        for (const std::uint64_t id : {1u, 2u}) {
            const DownloadStatusRecord* result = Final(records, id);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->m_nState, DOWNLOAD_ERROR);
            EXPECT_EQ(result->m_nDetail, DownloadDetail::kMessage);
            EXPECT_NE(result->m_szMessage, "");
        }
    }
}

// A page that cannot be written (here past the file size limit, as on a full disk) ends every job with the
// system's reason, which the Downloads window and the download dialog show after their own words; what was
// written of the page goes.
TEST_F(DownloadThread, APageThatCannotBeWrittenEndsEveryJobSayingWhy) {
    m_server.SetResponse("/large", TestResponse::Ok("Price: 1,00" + std::string(1 << 20, ' ')));
    auto p = Request(m_server.Url("/large"));
    p->AddJob(TextJob(1));
    p->AddJob(TextJob(2));
    {
        tw::test::FileSizeLimit limit(500 << 10);
        RunToEnd(std::move(p));
    }
    for (const std::uint64_t id : {1u, 2u}) {
        const DownloadStatusRecord* result = Final(m_seen, id);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, DOWNLOAD_ERROR);
        EXPECT_EQ(result->m_nDetail, DownloadDetail::kWriteFailed);
        for (const bool window : {true, false})
            EXPECT_EQ(DownloadStatusText(*result, window), "Error: Could not write the downloaded file! (File too large)");
    }
}

TEST_F(DownloadThread, BadUrlsAreRefused) {
    for (const std::string url : {"ftp://127.0.0.1/q", "127.0.0.1/q", "http:///q", "http://127.0.0.1:99999/q",
                                  "https://127.0.0.1:8x/q"}) {
        SCOPED_TRACE(url);
        auto p = Request(url);
        p->AddJob(TextJob(1));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        EXPECT_EQ(States(records, 1), (std::vector<int>{DOWNLOAD_INITIALIZED, DOWNLOAD_ERROR}));
        EXPECT_EQ(records.back()->m_nDetail, DownloadDetail::kBadUrl);
    }
}

// A page that has no file to go to is reported with the cause after the message.
TEST_F(DownloadThread, APageWithoutAFileIsReportedWithTheCause) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 1,00"));
    tw::SetTempBaseForTesting(m_base / "missing");
    auto p = Request(m_server.Url("/q"));
    p->AddJob(TextJob(1));
    const DownloadStatusRecord* result = Final(RunToEnd(std::move(p)), 1);
    tw::SetTempBaseForTesting(m_base.Path());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nState, DOWNLOAD_ERROR);
    EXPECT_EQ(result->m_nDetail, DownloadDetail::kMessage);
    EXPECT_EQ(result->m_szMessage, "Could not create temporary download file! (No such file or directory)");
}

TEST_F(DownloadThread, LocalFiles) {
    ScratchFolder pages;
    tw::test::WriteFileText(pages.File("quote.html"), "Price: 4,25");
    tw::test::WriteFileText(pages.File("day-20160229.html"), "Price: 3,5");

    auto p = Request("file://" + pages.File("quote.html"));
    p->AddJob(TextJob(1));
    Records& records = RunToEnd(std::move(p));
    // No connection to make; a local file announces no size.
    EXPECT_EQ(States(records, 1), (std::vector<int>{DOWNLOAD_INITIALIZED, DOWNLOAD_CONNECTED, DOWNLOAD_PROGRESS,
                                                    DOWNLOAD_CONVERTING, DOWNLOAD_EXTRACTING, DOWNLOAD_FINISHED}));
    EXPECT_EQ(records[2]->m_nKBTotal, 0);
    ASSERT_NE(records.back()->m_pKurs, nullptr);
    EXPECT_DOUBLE_EQ(records.back()->m_pKurs->m_dClose, 4.25);

    p = Request("file://" + pages.File("missing.html"));
    p->AddJob(TextJob(2));
    m_seen.clear();
    const DownloadStatusRecord* missing = Final(RunToEnd(std::move(p)), 2);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->m_nState, DOWNLOAD_ERROR);
    EXPECT_EQ(missing->m_nDetail, DownloadDetail::kFileNotFound);
    EXPECT_NE(missing->m_szMessage, "");  // the system's reason

    p = Request("file://" + pages.File("day-[&y][&m][&d].html"));
    p->AddJob(TextJob(3));
    m_seen.clear();
    const DownloadStatusRecord* dated = Final(RunToEnd(std::move(p)), 3);
    ASSERT_NE(dated, nullptr);
    ASSERT_EQ(dated->m_nState, DOWNLOAD_FINISHED);
    EXPECT_DOUBLE_EQ(dated->m_pKurs->m_dClose, 3.5);
}

TEST_F(DownloadThread, AJobWaitingForACurrencyIsServedAfterIt) {
    // Both on one page: the currency job is served first although it is queued second.
    m_server.SetResponse("/both", TestResponse::Ok("Price: 2"));
    const auto event = DownloadJob::CreateDependencyEvent();
    auto dependant = TextJob(1);
    dependant->SetWaitHandle(event);
    auto currency = TextJob(2);
    currency->AddEventToSignal(event);
    auto p = Request(m_server.Url("/both"));
    p->AddJob(std::move(dependant));
    p->AddJob(std::move(currency));
    Records& one = RunToEnd(std::move(p));
    EXPECT_EQ(States(one, 1)[1], DOWNLOAD_CONNECTING);
    EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const auto& r) { return r->m_nState == DOWNLOAD_WAITING; }), 1);
    EXPECT_LT(IndexOfFinal(one, 2), IndexOfFinal(one, 1));
    ASSERT_NE(Final(one, 1), nullptr);
    EXPECT_EQ(Final(one, 1)->m_nState, DOWNLOAD_FINISHED);

    // On two pages: the dependant's page comes first and waits until the currency job has posted.
    TestResponse currencyPage = TestResponse::Ok("Price: 1,1");
    currencyPage.gate = "currency";
    m_server.SetResponse("/currency", currencyPage);
    m_server.SetResponse("/stock", TestResponse::Ok("Price: 10"));
    const auto link = DownloadJob::CreateDependencyEvent();
    auto stock = TextJob(3);
    stock->SetWaitHandle(link);
    auto rate = TextJob(4);
    rate->AddEventToSignal(link);
    auto currencyRequest = Request(m_server.Url("/currency"));
    currencyRequest->AddJob(std::move(rate));
    auto stockRequest = Request(m_server.Url("/stock"));
    stockRequest->AddJob(std::move(stock));
    m_seen.clear();
    Start(std::move(currencyRequest));
    Start(std::move(stockRequest));
    ASSERT_NE(WaitForRecord([](const auto& r) { return r.m_nState == DOWNLOAD_WAITING && r.m_nJobId == 3; }), nullptr);
    m_server.OpenGate("currency");
    Records& two = Finish();
    EXPECT_LT(IndexOfFinal(two, 4), IndexOfFinal(two, 3));
    ASSERT_NE(Final(two, 3), nullptr);
    EXPECT_EQ(Final(two, 3)->m_nState, DOWNLOAD_FINISHED);
}

// A worker of a pool whose job waits for a request queued behind it lends its place meanwhile: with room for
// one worker, the request waited for is still served, and the worker lent for it ends with it.
TEST_F(DownloadThread, APoolWorkerWaitingForAQueuedRequestLetsAnotherServe) {
    m_server.SetResponse("/share", TestResponse::Ok("Price: 10,00"));
    m_server.SetResponse("/rate", TestResponse::Ok("Price: 2,00"));
    auto event = DownloadJob::CreateDependencyEvent();
    auto share = Request(m_server.Url("/share"));
    share->AddJob(TextJob(1));
    share->FindJob(1)->SetWaitHandle(event);
    auto rate = Request(m_server.Url("/rate"));
    rate->AddJob(TextJob(2));
    rate->FindJob(2)->AddEventToSignal(event);
    std::vector<std::unique_ptr<CDownloadParam>> requests;
    requests.push_back(std::move(share));
    requests.push_back(std::move(rate));

    DownloadPool pool(m_threads, 1);
    pool.Add(std::move(requests));
    ASSERT_NE(WaitForRecord([](const DownloadStatusRecord& r) { return r.m_nJobId == 1 && IsFinalDownloadState(r.m_nState); }),
              nullptr);
    Records& records = Finish();
    for (const std::uint64_t id : {1u, 2u}) {
        const DownloadStatusRecord* result = Final(records, id);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, DOWNLOAD_FINISHED) << id;
        // Announced as the update queued it, before any worker took it.
        EXPECT_EQ(States(records, id).front(), DOWNLOAD_INITIALIZED);
    }
    EXPECT_LT(IndexOfFinal(records, 2), IndexOfFinal(records, 1));
    EXPECT_EQ(pool.Workers(), 0u);
    EXPECT_EQ(pool.Queued(), 0u);
}

TEST_F(DownloadThread, PageDownloadsDeliverThreeForms) {
    const std::string page = "<html><b>Price:</b> 12 &amp; 3</html>";
    m_server.SetResponse("/page", TestResponse::Ok(page));
    auto p = Request(m_server.Url("/page"));
    p->m_bKeepPageVersions = true;
    p->m_nMessage = WM_PAGE_DOWNLOAD_STATUS;
    p->m_nTimeout = kPageDownloadTimeout;
    Records& records = RunToEnd(std::move(p));
    ASSERT_FALSE(records.empty());
    for (const auto& r : records) {
        EXPECT_EQ(r->m_nJobId, 0u);
        EXPECT_EQ(r->m_szItemName, "");
        EXPECT_EQ(r->m_nMessage, WM_PAGE_DOWNLOAD_STATUS);
    }
    const DownloadStatusRecord& done = *records.back();
    ASSERT_EQ(done.m_nState, DOWNLOAD_FINISHED);
    EXPECT_TRUE(done.OwnsFiles());
    EXPECT_EQ(ReadFileText(done.m_szFile), page);
    EXPECT_EQ(ReadFileText(done.m_szSemiHtmlFile), HtmlToSemiHtml(page));
    EXPECT_EQ(ReadFileText(done.m_szThirdFile), HtmlToTextOnly(page));
    // Freeing the record (as a receiver that has gone does) removes the files; the teardown checks it.

    // Without any receiver the page goes at once.
    p = Request(m_server.Url("/page"));
    p->m_bKeepPageVersions = true;
    p->m_pSink = nullptr;
    RunToEnd(std::move(p));
    m_seen.clear();
    EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
}

TEST_F(DownloadThread, TestUpdatesAndPageDownloadsTakeNoSlot) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 1"));
    auto slots = std::make_shared<tw::CountingSemaphore>(0, 2);  // every slot taken by list updates
    auto test = Request(m_server.Url("/q"));
    test->m_bReport = true;
    test->m_pSync = slots;
    test->AddJob(TextJob(1));
    auto page = Request(m_server.Url("/q"));
    page->m_bKeepPageVersions = true;
    page->m_pSync = slots;
    Start(std::move(test));
    Start(std::move(page));
    Records& records = Finish();
    ASSERT_NE(Final(records, 1), nullptr);
    EXPECT_EQ(Final(records, 1)->m_nState, DOWNLOAD_FINISHED);
    EXPECT_TRUE(Final(records, 1)->m_bReport);
    EXPECT_EQ(Final(records, 0)->m_nState, DOWNLOAD_FINISHED);
    EXPECT_EQ(slots->Available(), 0);
}

TEST_F(DownloadThread, TheSemaphoreBoundsTheTransfers) {
    constexpr int kSlots = 3;
    constexpr int kPages = 12;
    auto slots = std::make_shared<tw::CountingSemaphore>(kSlots, kSlots);
    for (int i = 0; i < kPages; ++i) {
        TestResponse r = TestResponse::Ok("Price: " + std::to_string(i));
        r.delay = 50ms;
        const std::string target = "/p" + std::to_string(i);
        m_server.SetResponse(target, r);
        auto p = Request(m_server.Url(target));
        p->m_pSync = slots;
        p->AddJob(TextJob(static_cast<std::uint64_t>(i + 1)));
        Start(std::move(p));
    }
    Records& records = Finish();
    for (int i = 1; i <= kPages; ++i) {
        ASSERT_NE(Final(records, static_cast<std::uint64_t>(i)), nullptr);
        EXPECT_EQ(Final(records, static_cast<std::uint64_t>(i))->m_nState, DOWNLOAD_FINISHED);
    }
    EXPECT_LE(m_server.MaxInFlight(), kSlots);
    EXPECT_GE(m_server.MaxInFlight(), 1);
    EXPECT_EQ(slots->Available(), kSlots);
}

TEST_F(DownloadThread, ExtractionResults) {
    m_server.SetResponse("/page", TestResponse::Ok("Last: 12,50 on 29.02.2016 Bad: 1,00 on 30.02.2016 "
                                                   "Now: 3,00 on 01.03.2016 Kurs: -"));
    auto p = Request(m_server.Url("/page"));
    p->AddJob(TextJob(1, "Missing:"));
    p->AddJob(TextJob(2, "Kurs:"));
    p->AddJob(RuleJob(3, "Nothing: [&quotation_close]"));
    p->AddJob(RuleJob(4, "Bad: [&quotation_close] on [&day].[&month].[&year]"));
    p->AddJob(RuleJob(5, "Last: [&quotation_close] on [&day].[&month].[&year]"));
    p->AddJob(RuleJob(6, "Now: [&quotation_close] on [&day].[&month].[&year]"));
    Records& records = RunToEnd(std::move(p));

    struct Expected {
        std::uint64_t id;
        int state;
        double close;
        DateTime date;
    };
    const Expected expected[] = {
        {1, DOWNLOAD_TEXT_NOT_FOUND, 0, {}},
        {2, DOWNLOAD_INVALID_VALUE, 0, {}},
        {3, DOWNLOAD_NOT_FOUND, 0, {}},
        {4, DOWNLOAD_NOT_FOUND, 0, {}},  // 30 February is no date
        {5, DOWNLOAD_FINISHED, 12.5, DateTime(2016, 2, 29, 20, 0, 0)},  // an earlier day: its close
        {6, DOWNLOAD_FINISHED, 3.0, kNow},  // today: the time of the reference
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const DownloadStatusRecord* result = Final(records, e.id);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, e.state);
        EXPECT_EQ(result->m_nMessage, WM_DOWNLOAD_STATUS);
        if (e.state == DOWNLOAD_FINISHED) {
            ASSERT_NE(result->m_pKurs, nullptr);
            EXPECT_DOUBLE_EQ(result->m_pKurs->m_dClose, e.close);
            EXPECT_EQ(result->m_pKurs->m_date, e.date);
        } else {
            EXPECT_EQ(result->m_pKurs, nullptr);
        }
    }
    EXPECT_NE(Final(records, 4)->m_szExtractionError, "");
}

// A rule that backtracks over the rest of the page from every position ends the job with its reason when its
// time is up, and within a second when the downloads are aborted, however late in the page its costly part is.
TEST_F(DownloadThread, ARunawayRuleEndsWithItsReasonOrWithTheAbort) {
    m_server.SetResponse("/page", TestResponse::Ok(tw::test::BacktrackingPage(60'000)));
    {
        const tw::test::RegExpClock clock(1s);
        auto p = Request(m_server.Url("/page"));
        p->AddJob(RuleJob(1, tw::test::kBacktrackingRule));
        const DownloadStatusRecord* result = Final(RunToEnd(std::move(p)), 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, DOWNLOAD_NOT_FOUND);
        EXPECT_EQ(result->m_szExtractionError,
                  "RegExp search stopped after 10 seconds: the rule needs too much backtracking on this page!");
    }
    // The clock stands still: only the abort ends the search.
    m_server.SetResponse("/late", TestResponse::Ok(tw::test::LateBacktrackingPage(300'000, 80'000)));
    const tw::test::RegExpClock clock(0ms);
    auto p = Request(m_server.Url("/late"));
    p->AddJob(RuleJob(2, tw::test::kBacktrackingRule));
    Start(std::move(p));
    ASSERT_NE(WaitForRecord([](const auto& r) { return r.m_nJobId == 2 && r.m_nState == DOWNLOAD_EXTRACTING; }),
              nullptr);
    const auto aborted = std::chrono::steady_clock::now();
    g_bAbortDownloads = true;
    const DownloadStatusRecord* result = Final(Finish(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - aborted, tw::test::kStoppedSearchBound);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_szExtractionError, "RegExp search cancelled!");
}

// A German page finds its "M\u00E4rz" in whatever encoding it came: the template's UTF-8 texts are brought
// to the page's encoding, the page itself is searched as it came.
TEST_F(DownloadThread, PagesAreMatchedInTheirOwnEncoding) {
    const std::string body = "<p>M\xE4rz 2016 Kurs 12,50</p><p>Wert: 1,00</p>";
    TestResponse announced = TestResponse::Ok(body);
    announced.headers.emplace_back("Content-Type", "text/html; charset=windows-1252");
    m_server.SetResponse("/cp1252", announced);
    m_server.SetResponse("/sniffed", TestResponse::Ok(body));
    m_server.SetResponse("/utf8", TestResponse::Ok("<p>M\xC3\xA4rz 2016 Kurs 12,50</p><p>Wert: 1,00</p>"));
    m_server.SetResponse("/meta", TestResponse::Ok("<html><head><meta http-equiv=\"Content-Type\" "
                                                   "content=\"text/html; charset=ISO-8859-1\"></head>" +
                                                   body + "</html>"));
    const std::string local = m_base.File("kurs.html");
    tw::test::WriteFileText(local, body);

    for (const std::string& url : {m_server.Url("/cp1252"), m_server.Url("/sniffed"), m_server.Url("/utf8"),
                                  m_server.Url("/meta"), "file://" + local}) {
        SCOPED_TRACE(url);
        auto p = Request(url);
        auto key = TextJob(1, "M\xC3\xA4rz");
        key->m_nNumbersToSkip = 1;
        p->AddJob(std::move(key));
        p->AddJob(RuleJob(2, "M\xC3\xA4rz [&year] Kurs [&quotation_close]"));
        // A miss reports what it looked for in UTF-8, whatever the page's encoding.
        p->AddJob(RuleJob(3, "M\xC3\xA4rz [&year] Preis [&quotation_close]"));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        for (std::uint64_t id : {1, 2}) {
            const DownloadStatusRecord* result = Final(records, id);
            ASSERT_NE(result, nullptr);
            ASSERT_EQ(result->m_nState, DOWNLOAD_FINISHED) << "job " << id << ": " << result->m_szExtractionError;
            EXPECT_DOUBLE_EQ(result->m_pKurs->m_dClose, 12.5);
        }
        const DownloadStatusRecord* miss = Final(records, 3);
        ASSERT_NE(miss, nullptr);
        EXPECT_EQ(miss->m_nState, DOWNLOAD_NOT_FOUND);
        EXPECT_NE(miss->m_szExtractionError.find("M\xC3\xA4rz"), std::string::npos) << miss->m_szExtractionError;
    }
}

// The file of a failed extraction stays for the Downloads window when it would show it; each form is
// made once for all the jobs that read it.
TEST_F(DownloadThread, TheFileOfAFailedExtractionIsKeptToBeShown) {
    m_server.SetResponse("/page", TestResponse::Ok("<p>Price:</p> 8,5"));
    struct Case {
        bool showFileOnError;
        bool updateMode;
        bool testUpdate;  // never shown in the Downloads window
        bool kept;
    };
    for (const Case& c : {Case{false, false, false, false}, Case{true, false, false, true},
                          Case{true, true, false, false}, Case{true, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.showFileOnError << c.updateMode << c.testUpdate);
        auto p = Request(m_server.Url("/page"));
        p->m_options.bShowFileOnError = c.showFileOnError;
        p->m_options.bUpdateMode = c.updateMode;
        p->m_bReport = c.testUpdate;
        p->AddJob(TextJob(1, "Missing:", kPageSemiHtml));
        p->AddJob(TextJob(2, "Price:", kPageTextOnly));
        auto semiJob = TextJob(3, "Price:", kPageSemiHtml);
        semiJob->m_nTagsToSkip = 1;
        p->AddJob(std::move(semiJob));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        const DownloadStatusRecord* failed = Final(records, 1);
        const DownloadStatusRecord* text = Final(records, 2);
        const DownloadStatusRecord* semi = Final(records, 3);
        ASSERT_TRUE(failed && text && semi);
        EXPECT_EQ(failed->m_nState, DOWNLOAD_TEXT_NOT_FOUND);
        EXPECT_EQ(text->m_nState, DOWNLOAD_FINISHED);
        EXPECT_EQ(semi->m_nState, DOWNLOAD_FINISHED);
        EXPECT_EQ(failed->m_szThirdFile, semi->m_szThirdFile);  // one semi-HTML form for both
        EXPECT_NE(text->m_szThirdFile, semi->m_szThirdFile);
        EXPECT_EQ(FileExists(failed->m_szThirdFile), c.kept);
        EXPECT_FALSE(FileExists(text->m_szThirdFile));
        if (c.kept) {
            EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()).size(), 1u);
            EXPECT_TRUE(tw::RemoveTempFile(failed->m_szThirdFile));
        }
    }
}

// Whatever goes wrong during a download ends it with an error for every job not yet answered, the one
// being served included; nothing is thrown through the transport.
TEST_F(DownloadThread, AFailureAnswersEveryRemainingJob) {
    // A receiver that fails once, at one record, stands for any failure at that point.
    class FailingSink : public tw::QueueSink<DownloadStatusRecord> {
    public:
        FailingSink(int state, std::uint64_t job) : m_state(state), m_job(job) {}
        void Post(std::unique_ptr<DownloadStatusRecord> record) override {
            if (record->m_nJobId == m_job && record->m_nState == m_state && !m_failed.exchange(true)) {
                throw std::runtime_error("receiver failure");
            }
            QueueSink::Post(std::move(record));
        }

    private:
        const int m_state;
        const std::uint64_t m_job;
        std::atomic<bool> m_failed{false};
    };
    m_server.SetResponse("/q", TestResponse::Ok("Price: 1" + std::string(30'000, ' ')));
    struct Case {
        int state;
        std::uint64_t job;
        bool firstFinished;
    };
    for (const Case& c : {Case{DOWNLOAD_CONVERTING, 2, true}, Case{DOWNLOAD_INITIALIZED, 1, false},
                          Case{DOWNLOAD_CONNECTED, 1, false}, Case{DOWNLOAD_PROGRESS, 1, false}}) {
        SCOPED_TRACE(c.state);
        m_sink = std::make_shared<FailingSink>(c.state, c.job);
        const auto released = DownloadJob::CreateDependencyEvent();
        auto p = Request(m_server.Url("/q"));
        p->AddJob(TextJob(1));
        p->AddJob(TextJob(2));
        auto last = TextJob(3);
        last->AddEventToSignal(released);
        p->AddJob(std::move(last));
        m_seen.clear();
        Records& records = RunToEnd(std::move(p));
        ASSERT_NE(Final(records, 1), nullptr);
        EXPECT_EQ(Final(records, 1)->m_nState, c.firstFinished ? DOWNLOAD_FINISHED : DOWNLOAD_ERROR);
        for (const std::uint64_t id : {2u, 3u}) {
            const DownloadStatusRecord* result = Final(records, id);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->m_nState, DOWNLOAD_ERROR);
            EXPECT_EQ(result->m_nDetail, DownloadDetail::kMessage);
            EXPECT_EQ(result->m_szMessage, "receiver failure");
        }
        EXPECT_TRUE(released->IsSet());
    }
}

// The named proxy of the options, copied into the request, receives the request in absolute form.
TEST_F(DownloadThread, GoesThroughTheNamedProxy) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 9"));
    GeneralOptions options;
    options.StandardProxy = 0;
    options.ProxyAddress = "127.0.0.1";
    options.ProxyPort = m_server.Port();
    auto p = Request("http://quotes.example/q");
    p->m_options = DownloadOptions::From(options, false);
    options.ProxyPort = 1;  // a later change of the options does not reach the request
    p->AddJob(TextJob(1));
    const DownloadStatusRecord* result = Final(RunToEnd(std::move(p)), 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nState, DOWNLOAD_FINISHED);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://quotes.example/q");
}

TEST_F(DownloadThread, HttpsChecksTheCertificate) {
    if (!tw::test::TestTlsServer::OpenSslAvailable()) {
        GTEST_SKIP() << "openssl is not available";
    }
    tw::test::TestTlsServer tls;
    ASSERT_TRUE(tls.Started()) << tls.Error();
    tls.AddFile("q.html", "Price: 6,5");
    struct Case {
        bool trusted;
        int state;
    };
    for (const Case& c : {Case{false, DOWNLOAD_ERROR}, Case{true, DOWNLOAD_FINISHED}}) {
        SCOPED_TRACE(c.trusted);
        auto p = Request(tls.Url("q.html"));
        if (c.trusted) {
            p->m_options.szCaFile = tls.CertFile();
        }
        p->AddJob(TextJob(1));
        m_seen.clear();
        const DownloadStatusRecord* result = Final(RunToEnd(std::move(p)), 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_nState, c.state);
        if (!c.trusted) {
            EXPECT_EQ(result->m_nDetail, DownloadDetail::kMessage);
            EXPECT_NE(result->m_szMessage, "");
        }
    }
}

TEST_F(DownloadThread, SplitsUrls) {
    struct Case {
        std::string url;
        bool ok;
        std::string service;
        std::string server;
        int port;
        std::string object;
    };
    const Case cases[] = {
        {"http://example.test/q?s=1", true, "http", "example.test", 0, "/q?s=1"},
        {"HTTPS://user:secret@example.test:8443", true, "https", "example.test", 8443, "/"},
        {"http://example.test?x=1", true, "http", "example.test", 0, "/?x=1"},
        {"http://[::1]:81/a", true, "http", "[::1]", 81, "/a"},
        {"file:///tmp/a b.html", true, "file", "", 0, "/tmp/a b.html"},
        {"ftp://example.test/", false, "", "", 0, ""},
        {"example.test/q", false, "", "", 0, ""},
        {"http://:80/q", false, "", "", 0, ""},
        {"http://example.test:0/", false, "", "", 0, ""},
        {"http://example.test:123456/", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        DownloadUrlParts parts;
        ASSERT_EQ(SplitDownloadUrl(c.url, parts), c.ok);
        EXPECT_EQ(parts.service, c.service);
        EXPECT_EQ(parts.server, c.server);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.object, c.object);
    }
}

}  // namespace
