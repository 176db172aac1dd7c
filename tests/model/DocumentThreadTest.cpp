// What the document shares with download threads: the slots that bound the page transfers and the abort
// request. Worker threads here do what a download thread does with them (take a slot, read the abort
// request, post a record); the user-interface side hands the results to the document.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "retrieval/DownloadRecords.h"
#include "support/DocumentFakes.h"

namespace {

using namespace std::chrono_literals;
using tw::DateTime;

class DocumentThreadTest : public tw::test::DocumentFixture {
protected:
    void TearDown() override {
        JoinWorkers();  // after a failed assertion too
        g_bAbortDownloads = false;
    }

    // One worker per item: takes a slot, waits at the gate while holding it, then posts a found quotation
    // or, when it sees the abort request, an aborted record.
    void StartWorkers(const std::vector<ItemId>& ids) {
        std::shared_ptr<tw::CountingSemaphore> slots = Doc().GetDownloadSemaphore();
        for (size_t i = 0; i < ids.size(); ++i) {
            workers.emplace_back([this, slots, id = ids[i], i] {
                slots->Acquire();
                const int now = ++active;
                int seen = maxActive.load();
                while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
                }
                if (now == slots->Maximum()) allSlotsTaken.Set();
                gate.WaitFor(10s);
                --active;
                slots->Release();
                auto record = std::make_unique<DownloadStatusRecord>();
                record->m_nJobId = id;
                if (g_bAbortDownloads.load()) {
                    record->m_nState = DOWNLOAD_ABORTED;
                } else {
                    record->m_nState = DOWNLOAD_FINISHED;
                    record->m_pKurs = std::make_unique<CKurs>(DateTime(2021, 3, 9, 17, 0, 0), 100.0 + static_cast<double>(i));
                }
                sink.Post(std::move(record));
            });
        }
    }

    // What the list view does with a final record.
    void Handle(std::unique_ptr<DownloadStatusRecord> record) {
        if (record->m_nState == DOWNLOAD_FINISHED) {
            Doc().SKKursThreadUpdate(record->m_nJobId, std::move(record->m_pKurs));
        } else {
            Doc().ClearItemUpdating(record->m_nJobId);
        }
    }

    void JoinWorkers() {
        gate.Set();
        for (std::thread& t : workers) t.join();
        workers.clear();
    }

    std::vector<ItemId> UpdatingItems(int count) {
        std::vector<ItemId> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(Add("item " + std::to_string(i)));
            Doc().MarkItemUpdating(ids.back());
        }
        return ids;
    }

    tw::QueueSink<DownloadStatusRecord> sink;
    tw::ManualResetEvent gate;
    tw::ManualResetEvent allSlotsTaken;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::vector<std::thread> workers;
};

TEST_F(DocumentThreadTest, TransfersShareTheSlotsAndEveryResultIsStored) {
    options.NumberDownloads = 2;
    const std::vector<ItemId> ids = UpdatingItems(6);
    StartWorkers(ids);
    ASSERT_TRUE(allSlotsTaken.WaitFor(10s));
    EXPECT_FALSE(Doc().GetDownloadSemaphore()->TryAcquire());
    gate.Set();
    for (size_t n = 0; n < ids.size(); ++n) {
        auto record = sink.WaitPop(10s);
        ASSERT_NE(record, nullptr);
        Handle(std::move(record));
    }
    JoinWorkers();
    EXPECT_EQ(maxActive.load(), 2);
    EXPECT_EQ(Doc().GetDownloadSemaphore()->Available(), 2);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Closes(Doc().GetQuotationListCopy(ids[i])), (std::vector<double>{100.0 + static_cast<double>(i)}));
    }
    EXPECT_FALSE(Doc().IsAnyItemUpdating());
}

TEST_F(DocumentThreadTest, AnAbortDropsLaterResultsAndEndsWithTheLastOne) {
    options.NumberDownloads = 3;
    const std::vector<ItemId> ids = UpdatingItems(8);
    StartWorkers(ids);
    gate.Set();
    size_t storedBeforeAbort = 0;
    for (size_t n = 0; n < ids.size(); ++n) {
        auto record = sink.WaitPop(10s);
        ASSERT_NE(record, nullptr);
        if (n == 3) {
            g_bAbortDownloads = true;  // the user presses Abort
            storedBeforeAbort = n;
        }
        Handle(std::move(record));
        // The request stays until the last download it was meant for has ended.
        EXPECT_EQ(g_bAbortDownloads.load(), n >= 3 && n + 1 < ids.size());
    }
    JoinWorkers();
    size_t stored = 0;
    for (ItemId id : ids) stored += Doc().GetQuotationListCopy(id).size();
    EXPECT_EQ(stored, storedBeforeAbort);
    EXPECT_FALSE(Doc().IsAnyItemUpdating());
    // A late record for an item of a portfolio closed meanwhile is dropped.
    Doc().OnNewDocument();
    Doc().SKKursThreadUpdate(ids[0], std::make_unique<CKurs>(DateTime(2021, 3, 9), 1));
    for (ItemId id : Doc().GetItemIds()) EXPECT_TRUE(Doc().GetQuotationListCopy(id).empty());
}

}  // namespace
