// Where worker threads hand their records: a receiver that takes each record by unique_ptr. The window
// side delivers records on the user-interface thread; QueueSink serves tests and the command-line modes.
// A record that no receiver takes is freed by its unique_ptr (and with it whatever it owns).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace tw {

template <class Record>
class StatusSink {
public:
    virtual ~StatusSink() = default;
    // Takes the record; may be called from any thread.
    virtual void Post(std::unique_ptr<Record> record) = 0;
};

// A thread-safe first-in first-out queue of records.
template <class Record>
class QueueSink : public StatusSink<Record> {
public:
    void Post(std::unique_ptr<Record> record) override {
        if (!record) return;
        {
            std::lock_guard lock(m_mutex);
            m_records.push_back(std::move(record));
        }
        m_cv.notify_one();
    }

    // The oldest record, or null when the queue is empty.
    std::unique_ptr<Record> TryPop() {
        std::lock_guard lock(m_mutex);
        return PopLocked();
    }

    // The oldest record, waiting up to the time-out for one; null after the time-out.
    // std::chrono::milliseconds::max() waits without limit.
    std::unique_ptr<Record> WaitPop(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return !m_records.empty(); };
        if (timeout == std::chrono::milliseconds::max())
            m_cv.wait(lock, ready);
        else
            m_cv.wait_until(lock, std::chrono::steady_clock::now() + timeout, ready);
        return PopLocked();
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_records.size();
    }

private:
    std::unique_ptr<Record> PopLocked() {
        if (m_records.empty()) return nullptr;
        std::unique_ptr<Record> record = std::move(m_records.front());
        m_records.pop_front();
        return record;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::unique_ptr<Record>> m_records;
};

// Passes records on to a target until it is detached; from then on every record is freed at once. A
// receiver that goes away before its worker has ended detaches, so the late records reach nobody.
template <class Record>
class DetachableSink : public StatusSink<Record> {
public:
    explicit DetachableSink(std::shared_ptr<StatusSink<Record>> target) : m_target(std::move(target)) {}

    // The target's Post runs under the lock, so once Detach has returned no record reaches the target.
    void Post(std::unique_ptr<Record> record) override {
        std::lock_guard lock(m_mutex);
        if (m_target) m_target->Post(std::move(record));
    }

    void Detach() {
        std::lock_guard lock(m_mutex);
        m_target.reset();
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<StatusSink<Record>> m_target;
};

}  // namespace tw
