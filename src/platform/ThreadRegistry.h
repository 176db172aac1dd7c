// Owner of worker threads that run on their own until they end: every thread started here is joined,
// by the latest when the registry goes out of scope, so none outlives what it works for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tw {

class ThreadRegistry {
public:
    ThreadRegistry() = default;
    // Joins every thread still running: whoever owns the registry must first make them end (for the
    // downloads, by setting the abort request).
    ~ThreadRegistry();
    ThreadRegistry(const ThreadRegistry&) = delete;
    ThreadRegistry& operator=(const ThreadRegistry&) = delete;

    // Runs `body` on a new thread. Threads that have ended are joined here, so a long-running program
    // holds only the threads that still run. An exception that leaves `body` is swallowed: a worker
    // reports its own failures. Throws std::system_error when no thread can be started.
    void Start(std::function<void()> body);

    // Waits until every thread started so far has ended, and joins them.
    void JoinAll();
    // Waits up to `timeout` until no thread runs; true when none does.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // Threads that have not ended yet.
    std::size_t Running() const;

private:
    struct Entry {
        std::thread thread;
        bool done = false;  // guarded by m_mutex
    };

    // Joins the ended threads; called with the lock held.
    void ReapLocked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    std::list<Entry> m_entries;  // a list, so an entry stays where it is while others come and go
    std::size_t m_running = 0;
};

}  // namespace tw
