// Owner of worker threads that run on their own until they end: every thread started here is joined,
// by the latest when the registry goes out of scope, so none outlives what it works for. A program that
// is ending may instead let its last threads go (LetGo), when they own everything they work on.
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
    ThreadRegistry();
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

    // Gives up every thread still running, so that neither JoinAll nor the registry's end waits for it;
    // returns how many. Only for the program's end, and only for threads whose bodies own all they use:
    // such a thread ends on its own or with the process. It counts among the Strays until it ends.
    std::size_t LetGo();
    // Threads let go, by any registry, that have not ended yet.
    static std::size_t Strays();
    // Waits up to `timeout` until every thread let go has ended; true when none runs.
    static bool WaitForStrays(std::chrono::milliseconds timeout);

private:
    struct Entry {
        std::thread thread;
        bool done = false;   // guarded by State::mutex
        bool letGo = false;  // likewise
    };
    // Shared with the threads, so that one let go still finds its entry after the registry has gone.
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::list<Entry> entries;  // a list, so an entry stays where it is while others come and go
        std::list<Entry> strays;   // entries of threads let go, detached
        std::size_t running = 0;
    };

    // Joins the ended threads; called with the lock held.
    void ReapLocked(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> m_state;
};

}  // namespace tw
