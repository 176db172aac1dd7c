/*
 * Checks three primitives. ManualResetEvent stays set for every waiter until Reset.
 * CountingSemaphore rejects impossible counts, never goes above its maximum, and never has more
 * holders than slots. WaitForAny returns the lowest index in the given array whose event is set,
 * skips null entries, returns -1 once the timeout passes, and wakes every thread waiting on the
 * same events.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

TEST(SyncTest, EventWaitsUntilSetAndStaysSetUntilReset) {
    tw::ManualResetEvent event;
    EXPECT_FALSE(event.WaitFor(20ms));

    std::thread setter([&] { event.Set(); });
    event.Wait();
    setter.join();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.WaitFor(0ms));  // manual reset: still set for every later waiter

    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(10ms));
    EXPECT_TRUE(tw::ManualResetEvent(true).WaitFor(0ms));
}

TEST(SyncTest, SemaphoreRejectsImpossibleCounts) {
    // The rejected pairs are a zero maximum, a negative initial count, an initial count above the
    // maximum, and a negative maximum.
    const std::pair<int, int> bad[] = {{0, 0}, {-1, 1}, {2, 1}, {0, -3}};
    for (const auto& [initial, maximum] : bad)
        EXPECT_THROW(tw::CountingSemaphore(initial, maximum), std::invalid_argument) << initial << "/" << maximum;

    tw::CountingSemaphore full(2, 2);
    EXPECT_FALSE(full.Release());  // never above the maximum
    EXPECT_EQ(full.Available(), 2);
    tw::CountingSemaphore empty(0, 500);
    EXPECT_FALSE(empty.TryAcquire());
}

TEST(SyncTest, SemaphoreNeverHasMoreHoldersThanSlots) {
    constexpr int kSlots = 3;
    constexpr int kThreads = 12;
    tw::CountingSemaphore semaphore(kSlots, kSlots);
    tw::ManualResetEvent allSlotsTaken;
    tw::ManualResetEvent release;
    std::atomic<int> holders{0};
    std::atomic<int> most{0};

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            semaphore.Acquire();
            // The loop raises most to now unless another thread already stored a larger value. On
            // failure, compare_exchange_weak reloads seen, so the comparison always uses the
            // current maximum.
            const int now = ++holders;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Only the thread whose acquire brings the count to kSlots signals the main thread.
            if (now == kSlots) allSlotsTaken.Set();
            release.Wait();  // hold the slot until every slot is known to be taken
            --holders;
            semaphore.Release();
        });
    }
    ASSERT_TRUE(allSlotsTaken.WaitFor(10s));
    // With every slot held, a further request times out.
    const auto start = SteadyClock::now();
    EXPECT_FALSE(semaphore.TryAcquireFor(30ms));
    // A failed timed acquire must have waited its whole timeout.
    EXPECT_GE(SteadyClock::now() - start, 30ms);
    release.Set();
    for (auto& t : threads) t.join();

    // Equality means the bound of three holders was both reached and never passed.
    EXPECT_EQ(most.load(), kSlots);
    EXPECT_EQ(semaphore.Available(), kSlots);
}

TEST(SyncTest, TimedAcquireTakesASlotReleasedByAnotherThread) {
    tw::CountingSemaphore semaphore(0, 1);
    // The release may come before or after the timed acquire starts waiting, and both orders must
    // succeed.
    std::thread releaser([&] { EXPECT_TRUE(semaphore.Release()); });
    EXPECT_TRUE(semaphore.TryAcquireFor(10s));
    releaser.join();
    EXPECT_EQ(semaphore.Available(), 0);
}

class SyncWaitForAnyTest : public ::testing::Test {
protected:
    std::array<tw::ManualResetEvent, 100> events;
    // WaitForAny takes an array of event pointers, so SetUp points each entry at the matching
    // event.
    std::array<tw::ManualResetEvent*, 100> pointers{};
    void SetUp() override {
        for (std::size_t i = 0; i < events.size(); ++i) pointers[i] = &events[i];
    }
};

TEST_F(SyncWaitForAnyTest, ReturnsTheLowestSetEventOrMinusOneAfterTheTimeout) {
    const auto start = SteadyClock::now();
    EXPECT_EQ(tw::WaitForAny(pointers, 30ms), -1);
    EXPECT_GE(SteadyClock::now() - start, 30ms);

    events[90].Set();
    events[40].Set();
    // Event 90 was set first, but the lowest set index, 40, is returned.
    EXPECT_EQ(tw::WaitForAny(pointers, 0ms), 40);

    events[40].Reset();
    events[90].Reset();
    EXPECT_EQ(tw::WaitForAny(pointers, 0ms), -1);

    // Null entries are skipped.
    std::array<tw::ManualResetEvent*, 3> sparse{nullptr, &events[5], nullptr};
    events[5].Set();
    // The result is the position in the array passed in (1), not the event's index in events.
    EXPECT_EQ(tw::WaitForAny(sparse, 0ms), 1);
}

TEST_F(SyncWaitForAnyTest, WakesEveryWaiterWhenAnEventIsSetByAnotherThread) {
    constexpr int kWaiters = 4;
    std::array<std::atomic<int>, kWaiters> results{};
    std::array<tw::ManualResetEvent, kWaiters> started;
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w) {
        results[w] = -2;
        // Waiter 0 waits with the largest duration, so an unbounded wait must still wake when an
        // event is set.
        const auto timeout = w == 0 ? std::chrono::milliseconds::max() : std::chrono::milliseconds(10s);
        waiters.emplace_back([&, w, timeout] {
            // Started is set just before the wait, so event 73 may be set before a waiter blocks.
            // The result must be 73 either way.
            started[w].Set();
            results[w] = tw::WaitForAny(pointers, timeout);
        });
    }
    for (auto& s : started) ASSERT_TRUE(s.WaitFor(10s));
    events[73].Set();
    for (auto& t : waiters) t.join();
    for (int w = 0; w < kWaiters; ++w) EXPECT_EQ(results[w], 73) << w;
}

}  // namespace
