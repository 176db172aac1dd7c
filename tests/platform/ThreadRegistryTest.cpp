#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "platform/ThreadRegistry.h"
#include "support/Waits.h"

using namespace std::chrono_literals;

namespace {

using tw::test::kBound;

TEST(ThreadRegistry, RunsJoinsAndReapsItsThreads) {
    std::atomic<int> ran{0};
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    {
        tw::ThreadRegistry threads;
        for (int i = 0; i < 4; ++i) {
            threads.Start([&ran, gate] {
                gate.wait();
                ++ran;
            });
        }
        threads.Start([] { throw std::runtime_error("a worker reports its own failures"); });
        EXPECT_FALSE(threads.WaitIdle(10ms));  // four are held
        release.set_value();
        ASSERT_TRUE(threads.WaitIdle(kBound));
        EXPECT_EQ(ran.load(), 4);
        EXPECT_EQ(threads.Running(), 0u);

        // Ended threads are joined as new ones start; the last ones when the registry goes.
        for (int i = 0; i < 50; ++i) {
            threads.Start([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran.load(), 54);
}

TEST(ThreadRegistry, JoinAllWaitsForEveryThread) {
    tw::ThreadRegistry threads;
    std::atomic<bool> done{false};
    std::promise<void> started;
    threads.Start([&] {
        started.set_value();
        std::this_thread::sleep_for(50ms);  // still running when JoinAll begins
        done = true;
    });
    started.get_future().wait();
    threads.JoinAll();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(threads.Running(), 0u);
}

// At the program's end a thread that does not stop is let go: neither the registry nor its end waits for it,
// it still runs on what it owns, and it is counted until it ends. Threads that ended are not let go.
TEST(ThreadRegistry, AThreadLetGoOutlivesItsRegistryAndIsCountedUntilItEnds) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        tw::ThreadRegistry threads;
        threads.Start([] {});
        ASSERT_TRUE(threads.WaitIdle(kBound));
        threads.Start([gate, ran] {
            gate.wait();
            *ran = true;
        });
        EXPECT_EQ(threads.LetGo(), 1u);
        EXPECT_EQ(threads.Running(), 0u);
        EXPECT_TRUE(threads.WaitIdle(0ms));
        EXPECT_EQ(tw::ThreadRegistry::Strays(), 1u);
        EXPECT_EQ(threads.LetGo(), 0u);
    }
    EXPECT_FALSE(tw::ThreadRegistry::WaitForStrays(10ms)) << "still held after its registry went";
    release.set_value();
    EXPECT_TRUE(tw::ThreadRegistry::WaitForStrays(kBound));
    EXPECT_TRUE(ran->load());
    EXPECT_EQ(tw::ThreadRegistry::Strays(), 0u);
}

}  // namespace
