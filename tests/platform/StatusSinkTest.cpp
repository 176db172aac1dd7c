/*
 * Checks that QueueSink hands out posted records whole and in order for each posting thread, and
 * that records still queued are destroyed with the sink. Producers post through the StatusSink
 * base reference. The consumer takes records with WaitPop, TryPop and size.
 */
#include "platform/StatusSink.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The destructor sets *freed when it is not null, so a test can see that a record left in the sink
// was destroyed.
struct Record {
    int producer;
    int serial;
    bool* freed = nullptr;
    ~Record() {
        if (freed != nullptr) *freed = true;
    }
};

TEST(QueueSinkThreadTest, RecordsFromManyThreadsArriveWholeAndInOrderPerThread) {
    constexpr int kProducers = 4;
    constexpr int kRecords = 250;
    tw::QueueSink<Record> sink;
    // Producers post only through the base reference, so Post is checked through the StatusSink
    // interface.
    tw::StatusSink<Record>& target = sink;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&target, p] {
            for (int n = 0; n < kRecords; ++n) target.Post(std::make_unique<Record>(Record{p, n}));
        });
    }
    std::vector<int> next(kProducers, 0);
    for (int i = 0; i < kProducers * kRecords; ++i) {
        std::unique_ptr<Record> r = sink.WaitPop(10s);
        ASSERT_NE(r, nullptr);
        // next[p] counts the records taken so far from producer p. Each serial must equal that
        // count: if producer 2's serials 0, 1, 2 arrive interleaved with other producers' records
        // they pass, but 0, 2 fails.
        EXPECT_EQ(r->serial, next[r->producer]++);
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(sink.size(), 0u);
    EXPECT_EQ(sink.TryPop(), nullptr);
    EXPECT_EQ(sink.WaitPop(10ms), nullptr);
}

TEST(QueueSinkThreadTest, RecordsNobodyTookAreFreedWithTheSink) {
    bool freed = false;
    {
        tw::QueueSink<Record> sink;
        auto record = std::make_unique<Record>(Record{0, 0});
        record->freed = &freed;
        sink.Post(std::move(record));
        EXPECT_EQ(sink.size(), 1u);
    }
    EXPECT_TRUE(freed);
}

}  // namespace
