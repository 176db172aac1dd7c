/*
 * Checks the records and job queue of a download request. CDownloadParam posts one
 * DownloadStatusRecord per job into a QueueSink, or one for a page request without jobs, and cuts
 * long messages. A record deletes the temporary files it owns when freed, unless it was cloned,
 * moved from or had its files taken. DownloadStatusText turns a state and detail into the text of
 * the dialog and of the Downloads window. The queue hands out the first job, in list order, whose
 * dependency event is set, and sets the events a job holds when it is served or its request is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "support/ScratchFolder.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using tw::test::FileExists;
using tw::test::ScratchFolder;

namespace {

using tw::test::kBound;

using Sink = tw::QueueSink<DownloadStatusRecord>;

// Pops every record now queued, keeping their order.
std::vector<std::unique_ptr<DownloadStatusRecord>> Drain(Sink& sink) {
    std::vector<std::unique_ptr<DownloadStatusRecord>> out;
    while (auto r = sink.TryPop()) {
        out.push_back(std::move(r));
    }
    return out;
}

// With no event given the job has no wait handle and is ready at once.
std::unique_ptr<DownloadJob> Job(std::uint64_t id, const std::string& name,
                                 std::shared_ptr<DownloadEvent> waitFor = nullptr) {
    auto job = std::make_unique<DownloadJob>();
    job->m_nId = id;
    job->m_szName = name;
    job->SetWaitHandle(std::move(waitFor));
    return job;
}

TEST(DownloadRecords, PostStatusGoesToEveryJobOrOnceForARequestWithoutJobs) {
    auto sink = std::make_shared<Sink>();
    const auto event = DownloadJob::CreateDependencyEvent();

    CDownloadParam list;
    list.m_pSink = sink;
    list.m_szURL = "http://example.test/q";
    list.m_bReport = true;
    list.AddJob(Job(11, "Alpha"));
    list.AddJob(Job(12, "Beta", event));
    list.AddJob(Job(13, "Gamma"));

    // Every job gets its own record carrying the request's URL and report flag. The return value
    // is 1 here and also for a request with no receiver.
    EXPECT_EQ(list.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0), 1);
    auto records = Drain(*sink);
    ASSERT_EQ(records.size(), 3u);
    const std::pair<std::uint64_t, const char*> expected[] = {{11, "Alpha"}, {12, "Beta"}, {13, "Gamma"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = *records[i];
        EXPECT_EQ(r.m_nJobId, expected[i].first);
        EXPECT_EQ(r.m_szItemName, expected[i].second);
        EXPECT_EQ(r.m_nState, DOWNLOAD_INITIALIZED);
        EXPECT_EQ(r.m_szURL, "http://example.test/q");
        EXPECT_TRUE(r.m_bReport);
        EXPECT_NE(r.m_nThreadId, 0u);
        EXPECT_EQ(r.m_pKurs, nullptr);
        EXPECT_EQ(r.m_nMessage, WM_DOWNLOAD_STATUS);
    }

    // Waiting is news only for the jobs that wait for another.
    list.PostStatus(DOWNLOAD_WAITING, 0, {}, 0, 0);
    records = Drain(*sink);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_nJobId, 12u);

    // A 2000-character message is cut to kDownloadMessageMax; 3 and 7 are the kilobytes read and
    // in total.
    list.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, std::string(2000, 'x'), 3, 7);
    records = Drain(*sink);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->m_nDetail, DownloadDetail::kMessage);
    EXPECT_EQ(records[0]->m_szMessage.size(), kDownloadMessageMax);
    EXPECT_EQ(records[0]->m_nKBRead, 3);
    EXPECT_EQ(records[0]->m_nKBTotal, 7);

    CDownloadParam noWaiting;
    noWaiting.m_pSink = sink;
    noWaiting.AddJob(Job(1, "A"));
    noWaiting.PostStatus(DOWNLOAD_WAITING, 0, {}, 0, 0);
    // No job waits for another, so nothing is posted.
    EXPECT_EQ(sink->size(), 0u);

    // A page request without jobs posts one record with job id 0, an empty name and its own
    // message id.
    CDownloadParam page;
    page.m_pSink = sink;
    page.m_bKeepPageVersions = true;
    page.m_nMessage = WM_PAGE_DOWNLOAD_STATUS;
    page.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
    records = Drain(*sink);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_nJobId, 0u);
    EXPECT_EQ(records[0]->m_szItemName, "");
    EXPECT_EQ(records[0]->m_nMessage, WM_PAGE_DOWNLOAD_STATUS);

    CDownloadParam empty;
    empty.m_pSink = sink;
    empty.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
    // Unlike page, which sets m_bKeepPageVersions and its own message id, this request without
    // jobs posts nothing.
    EXPECT_EQ(sink->size(), 0u);

    // Without a receiver the records are simply freed.
    CDownloadParam unheard;
    unheard.AddJob(Job(5, "E"));
    EXPECT_EQ(unheard.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0), 1);
}

TEST(DownloadRecords, ACopyNeverSharesTheQuotationOrTheFiles) {
    ScratchFolder base;
    tw::SetTempBaseForTesting(base.Path());
    std::string paths[3];
    for (std::string& p : paths) {
        ASSERT_TRUE(tw::CreateTempFile(p).Valid());
    }

    auto record = std::make_unique<DownloadStatusRecord>();
    record->m_nState = DOWNLOAD_FINISHED;
    record->m_szFile = paths[0];
    record->m_szSemiHtmlFile = paths[1];
    record->m_szThirdFile = paths[2];
    // From here the record deletes all three files when freed.
    record->SetOwnsFiles(true);
    record->m_pKurs = std::make_unique<CKurs>(tw::DateTime(2016, 3, 1, 10, 5), 12.5);

    std::unique_ptr<DownloadStatusRecord> copy = record->Clone();
    ASSERT_NE(copy->m_pKurs, nullptr);
    EXPECT_NE(copy->m_pKurs.get(), record->m_pKurs.get());
    EXPECT_EQ(copy->m_pKurs->m_dClose, 12.5);
    // A clone owns no files, so freeing it leaves them in place.
    EXPECT_FALSE(copy->OwnsFiles());
    copy.reset();
    for (const std::string& p : paths) {
        EXPECT_TRUE(FileExists(p));
    }

    // A moved record hands its files on; the one freed last removes them.
    auto moved = std::make_unique<DownloadStatusRecord>(std::move(*record));
    record.reset();
    EXPECT_TRUE(FileExists(paths[0]));
    moved.reset();
    for (const std::string& p : paths) {
        EXPECT_FALSE(FileExists(p));
    }

    // A receiver that takes the files keeps them.
    std::string kept;
    ASSERT_TRUE(tw::CreateTempFile(kept).Valid());
    {
        DownloadStatusRecord r;
        r.m_szFile = kept;
        r.SetOwnsFiles(true);
        // After TakeFiles the record no longer owns the file, so it survives the record and the
        // test removes it itself.
        r.TakeFiles();
    }
    EXPECT_TRUE(FileExists(kept));
    EXPECT_TRUE(tw::RemoveTempFile(kept));
    tw::SetTempBaseForTesting("");
}

// The two texts differ only where the window adds the extraction error in parentheses or joins
// message lines with ". ". A not-found path is the URL's path after the host, empty when there is
// none; detail -1 appends the message; an unknown detail such as 99 gives no text.
TEST(DownloadRecords, StatusTexts) {
    struct Case {
        int state;
        int detail;
        std::string url;
        std::string message;
        std::string extractionError;
        int kbRead;
        int kbTotal;
        std::string dialog;  // download-continue dialog
        std::string window;  // Downloads window
    };
    const Case cases[] = {
        {DOWNLOAD_INITIALIZED, 0, "", "", "", 0, 0, "Initialized", "Initialized"},
        {DOWNLOAD_CONNECTING, 0, "", "", "", 0, 0, "Connecting...", "Connecting..."},
        {DOWNLOAD_PROGRESS, 0, "", "", "", 12, 0, "Download 12 KB", "Download 12 KB"},
        {DOWNLOAD_PROGRESS, 0, "", "", "", 12, 30, "Download 12 KB / 30 KB", "Download 12 KB / 30 KB"},
        {DOWNLOAD_WAITING, 0, "", "", "", 0, 0, "Awaiting dependencies...", "Awaiting dependencies..."},
        {DOWNLOAD_CONVERTING, 0, "", "", "", 0, 0, "Converting file...", "Converting file..."},
        {DOWNLOAD_EXTRACTING, 0, "", "", "", 0, 0, "Extracting quotation...", "Extracting quotation..."},
        {DOWNLOAD_NOT_FOUND, 0, "", "", "Price 12", 0, 0, "Error: Quotation not found!!",
         "Error: Quotation not found!! (Price 12)"},
        {DOWNLOAD_NOT_FOUND, 0, "", "", "", 0, 0, "Error: Quotation not found!!", "Error: Quotation not found!!"},
        {DOWNLOAD_INVALID_VALUE, 0, "", "", "", 0, 0, "Error: Invalid value!", "Error: Invalid value!"},
        {DOWNLOAD_TEXT_NOT_FOUND, 0, "", "", "", 0, 0, "Error: Text not found!", "Error: Text not found!"},
        {DOWNLOAD_ABORTED, 0, "", "", "", 0, 0, "Download aborted!", "Download aborted!"},
        {DOWNLOAD_ERROR, 5, "", "", "", 0, 0, "Error: Incorrect URL!", "Error: Incorrect URL!"},
        {DOWNLOAD_ERROR, 6, "http://server/q?s=1", "", "", 0, 0, "Error: File not found: /q?s=1",
         "Error: File not found: /q?s=1"},
        {DOWNLOAD_ERROR, 6, "file:///data/p.html", "", "", 0, 0, "Error: File not found: /data/p.html",
         "Error: File not found: /data/p.html"},
        {DOWNLOAD_ERROR, 6, "http://x", "", "", 0, 0, "Error: File not found: ", "Error: File not found: "},
        {DOWNLOAD_ERROR, 8, "", "", "", 0, 0, "Error: Timeout!", "Error: Timeout!"},
        {DOWNLOAD_ERROR, 9, "", "", "", 0, 0, "Error: Bad URL!", "Error: Bad URL!"},
        {DOWNLOAD_ERROR, 10, "", "", "", 0, 0, "Error: Internal Server Error!", "Error: Internal Server Error!"},
        {DOWNLOAD_ERROR, 11, "", "line one\r\nline two", "", 0, 0, "line one\r\nline two", "line one. line two"},
        {DOWNLOAD_ERROR, 7, "", "", "", 0, 0, "Error: SOCKET_ERROR!", "Error: SOCKET_ERROR!"},
        {DOWNLOAD_ERROR, -1, "", "No space left on device", "", 0, 0,
         "Error: Could not write the downloaded file! (No space left on device)",
         "Error: Could not write the downloaded file! (No space left on device)"},
        {DOWNLOAD_ERROR, -1, "", "", "", 0, 0, "Error: Could not write the downloaded file!",
         "Error: Could not write the downloaded file!"},
        {DOWNLOAD_ERROR, 99, "", "", "", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        DownloadStatusRecord r;
        r.m_nState = c.state;
        r.m_nDetail = c.detail;
        r.m_szURL = c.url;
        r.m_szMessage = c.message;
        r.m_szExtractionError = c.extractionError;
        r.m_nKBRead = c.kbRead;
        r.m_nKBTotal = c.kbTotal;
        // The window text names the failing case.
        SCOPED_TRACE(c.window);
        EXPECT_EQ(DownloadStatusText(r, false), c.dialog);
        EXPECT_EQ(DownloadStatusText(r, true), c.window);
    }
}

// The limit counts bytes and never ends inside a character: with a three-byte character after
// "ab", a limit of 4 falls back to 2 bytes, while 5 keeps it whole.
TEST(DownloadRecords, TextsAreCutBetweenCharacters) {
    EXPECT_EQ(CutDownloadText("abcdef", 4), "abcd");
    EXPECT_EQ(CutDownloadText("abc", 4), "abc");
    EXPECT_EQ(CutDownloadText("ab\xC3\xA4x", 3), "ab");            // never half an "ä"
    EXPECT_EQ(CutDownloadText("ab\xE2\x82\xAC", 4), "ab");         // nor two thirds of a "€"
    EXPECT_EQ(CutDownloadText("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
}

// GetNextJob only walks the list, advancing index, while NextReadyJob removes and returns a job.
// Job 2, added later but free, is served before job 1, which waits for its event.
TEST(DownloadJobQueue, AFreeJobGoesFirstAndAWaitingOneWhenItsEventIsSet) {
    CDownloadParam param;
    // An empty queue returns null at once.
    EXPECT_EQ(param.NextReadyJob(0ms), nullptr);

    const auto event = DownloadJob::CreateDependencyEvent();
    param.AddJob(Job(1, "waits", event));
    param.AddJob(Job(2, "free"));

    std::size_t index = 0;
    EXPECT_EQ(param.GetNextJob(index)->m_nId, 1u);
    EXPECT_EQ(param.GetNextJob(index)->m_nId, 2u);
    EXPECT_EQ(param.GetNextJob(index), nullptr);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(param.FindJob(2)->m_szName, "free");
    EXPECT_EQ(param.FindJob(3), nullptr);

    auto first = param.NextReadyJob(kBound);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nId, 2u);

    // A time-out returns null and leaves the waiting job queued.
    EXPECT_EQ(param.NextReadyJob(10ms), nullptr);  // nothing ready: a time-out, the job stays queued
    EXPECT_FALSE(param.IsJobListEmpty());

    std::thread setter([event] { event->Set(); });
    auto second = param.NextReadyJob(kBound);
    setter.join();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nId, 1u);
    EXPECT_TRUE(param.IsJobListEmpty());
}

// Any number of jobs may wait at once; the first ready one in list order is served.
TEST(DownloadJobQueue, WaitsOnManyJobsAtOnce) {
    CDownloadParam param;
    std::vector<std::shared_ptr<DownloadEvent>> events;
    for (std::uint64_t id = 1; id <= 200; ++id) {
        events.push_back(DownloadJob::CreateDependencyEvent());
        param.AddJob(Job(id, "job", events.back()));
    }
    auto ready = std::async(std::launch::async, [&param] { return param.NextReadyJob(kBound); });
    events[170]->Set();
    events[150]->Set();
    auto job = ready.get();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->m_nId == 151u || job->m_nId == 171u);  // whichever was set when the wait looked
    auto next = param.NextReadyJob(kBound);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_nId, job->m_nId == 151u ? 171u : 151u);
    EXPECT_EQ(param.JobCount(), 198u);
}

// A request that goes with a job still queued sets that job's events, so the jobs waiting on it
// are not left blocked. Serving a job sets its events and empties its list.
TEST(DownloadJobQueue, EventsAreSetWhenAJobIsServedOrItsRequestGoes) {
    const auto a = DownloadJob::CreateDependencyEvent();
    const auto b = DownloadJob::CreateDependencyEvent();
    {
        CDownloadParam param;
        auto job = Job(1, "currency");
        job->AddEventToSignal(a);
        job->AddEventToSignal(b);
        EXPECT_EQ(job->EventsToSignal(), 2u);
        param.AddJob(std::move(job));
        EXPECT_FALSE(a->IsSet());
    }
    EXPECT_TRUE(a->IsSet());
    EXPECT_TRUE(b->IsSet());

    const auto c = DownloadJob::CreateDependencyEvent();
    DownloadJob served;
    served.AddEventToSignal(c);
    served.AddEventToSignal(nullptr);  // ignored
    served.SignalAndFreeEvents();
    EXPECT_TRUE(c->IsSet());
    EXPECT_EQ(served.EventsToSignal(), 0u);
}

}  // namespace
