#include "platform/Sync.h"

#include <algorithm>
#include <stdexcept>

namespace tw {

namespace detail {

// One call of WaitForAny. Events that are set wake it through its own condition variable, so the
// waiter sleeps until something happens instead of polling its events.
struct AnyWaiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;

    void Signal() {
        {
            std::lock_guard lock(mutex);
            signalled = true;
        }
        cv.notify_one();
    }
};

}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

bool IsUnlimited(std::chrono::milliseconds timeout) { return timeout == std::chrono::milliseconds::max(); }

Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    return Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
}

}  // namespace

void ManualResetEvent::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
    // Under the event's lock, so a waiter cannot detach and vanish while it is being signalled.
    for (detail::AnyWaiter* waiter : m_anyWaiters) waiter->Signal();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

void ManualResetEvent::Wait() const {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_set; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    if (IsUnlimited(timeout)) {
        m_cv.wait(lock, [this] { return m_set; });
        return true;
    }
    return m_cv.wait_until(lock, DeadlineAfter(timeout), [this] { return m_set; });
}

bool ManualResetEvent::Attach(detail::AnyWaiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_anyWaiters.push_back(waiter);
    return m_set;
}

void ManualResetEvent::Detach(detail::AnyWaiter* waiter) {
    std::lock_guard lock(m_mutex);
    std::erase(m_anyWaiters, waiter);
}

int WaitForAny(std::span<ManualResetEvent* const> events, std::chrono::milliseconds timeout) {
    const bool unlimited = IsUnlimited(timeout);
    const auto deadline = unlimited ? Clock::time_point::max() : DeadlineAfter(timeout);

    // Once attached, every Set of one of the events wakes this waiter, so a change between the scan
    // below and the wait is never missed.
    detail::AnyWaiter waiter;
    for (ManualResetEvent* event : events)
        if (event != nullptr) event->Attach(&waiter);

    const auto firstSet = [&]() -> int {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i] != nullptr && events[i]->IsSet()) return static_cast<int>(i);
        return -1;
    };

    int result = firstSet();
    while (result < 0) {
        std::unique_lock lock(waiter.mutex);
        const auto woken = [&] { return waiter.signalled; };
        if (unlimited) {
            waiter.cv.wait(lock, woken);
        } else if (!waiter.cv.wait_until(lock, deadline, woken)) {
            lock.unlock();
            result = firstSet();
            break;
        }
        waiter.signalled = false;
        lock.unlock();
        // The event that woke us may have been reset again since; then the wait goes on.
        result = firstSet();
    }

    for (ManualResetEvent* event : events)
        if (event != nullptr) event->Detach(&waiter);
    return result;
}

CountingSemaphore::CountingSemaphore(int initial, int maximum) : m_count(initial), m_maximum(maximum) {
    if (maximum < 1 || initial < 0 || initial > maximum)
        throw std::invalid_argument("semaphore count out of range");
}

void CountingSemaphore::Acquire() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool CountingSemaphore::TryAcquire() {
    std::lock_guard lock(m_mutex);
    if (m_count == 0) return false;
    --m_count;
    return true;
}

bool CountingSemaphore::TryAcquireFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (IsUnlimited(timeout)) {
        m_cv.wait(lock, [this] { return m_count > 0; });
    } else if (!m_cv.wait_until(lock, DeadlineAfter(timeout), [this] { return m_count > 0; })) {
        return false;
    }
    --m_count;
    return true;
}

bool CountingSemaphore::Release() {
    {
        std::lock_guard lock(m_mutex);
        if (m_count >= m_maximum) return false;
        ++m_count;
    }
    m_cv.notify_one();
    return true;
}

int CountingSemaphore::Available() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

}  // namespace tw
