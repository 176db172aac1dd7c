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

}  // namespace
