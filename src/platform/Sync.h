// Synchronisation objects of the download machinery: a manual-reset event, a counting semaphore whose
// size is chosen at run time, and a wait for any of several events; and the recursive mutex of the data
// model.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

namespace tw {

namespace detail {
struct AnyWaiter;
}

// Stays set from Set until Reset; every waiter is released while it is set.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : m_set(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    void Wait() const;
    // True when the event is set within the time-out.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    friend int WaitForAny(std::span<ManualResetEvent* const> events, std::chrono::milliseconds timeout);

    // Registers a multi-event waiter; false (and no registration) when the event is already set.
    bool Attach(detail::AnyWaiter* waiter);
    void Detach(detail::AnyWaiter* waiter);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_set;
    std::vector<detail::AnyWaiter*> m_anyWaiters;
};

// Waits until one of the events is set or the time-out passes. Returns the index of a set event (the
// lowest when several are set) or -1 after the time-out. Null entries are ignored. Any number of events.
// A time-out of std::chrono::milliseconds::max() waits without limit.
int WaitForAny(std::span<ManualResetEvent* const> events, std::chrono::milliseconds timeout);

// A counting semaphore with a count between 0 and a maximum given at construction.
class CountingSemaphore {
public:
    // Throws std::invalid_argument unless 1 <= maximum and 0 <= initial <= maximum.
    CountingSemaphore(int initial, int maximum);
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    void Acquire();
    bool TryAcquire();
    // True when a slot was taken within the time-out.
    bool TryAcquireFor(std::chrono::milliseconds timeout);
    // Returns a slot; false (and no change) when the count is already at its maximum.
    bool Release();

    int Maximum() const { return m_maximum; }
    int Available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count;
    const int m_maximum;
};

// A recursive mutex that costs what a plain one costs when nobody else holds it: an item's quotations
// are locked for every quotation appended or looked up, and std::recursive_mutex takes a slower path in
// the C library for each. The holder only counts when it locks again.
class RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() {
        const void* self = Self();
        // Only this thread ever stores its own mark, so reading it back means this thread holds the lock.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        m_mutex.lock();
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }
    void unlock() {
        if (--m_depth != 0) return;
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_mutex.unlock();
    }

private:
    static const void* Self() {
        static thread_local const char mark = 0;
        return &mark;
    }

    std::mutex m_mutex;
    std::atomic<const void*> m_owner{nullptr};
    unsigned m_depth = 0;
};

}  // namespace tw
