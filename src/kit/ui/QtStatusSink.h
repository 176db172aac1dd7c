// The status sink of the windows: worker threads post records from anywhere, and the records reach the
// receiving window on the user-interface thread, a batch at a time so that a burst of records never
// stalls the window. A window detaches when it goes; records that arrive after that, or were still
// queued, are freed with whatever files they own.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/StatusSink.h"

namespace tw {

template <class Record>
class QtStatusSink : public StatusSink<Record>, public std::enable_shared_from_this<QtStatusSink<Record>> {
public:
    using Handler = std::function<void(std::unique_ptr<Record>)>;

    // At most this long is spent on records per turn of the event loop; the rest waits for the next turn.
    static constexpr int kBatchMilliseconds = 8;

    // Call on the user-interface thread; `context` lives there and must detach before it is destroyed.
    void Attach(QObject* context, Handler handler) {
        std::lock_guard lock(m_mutex);
        m_context = context;
        m_handler = std::move(handler);
    }

    // Frees every queued record; later ones are freed as they come.
    void Detach() {
        std::deque<std::unique_ptr<Record>> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_context = nullptr;
            m_handler = nullptr;
            dropped.swap(m_queue);
            m_wakePending = false;
        }
    }

    bool Attached() const {
        std::lock_guard lock(m_mutex);
        return m_context != nullptr;
    }

    void Post(std::unique_ptr<Record> record) override {
        if (!record) return;
        std::lock_guard lock(m_mutex);
        if (m_context == nullptr) return;  // nobody listens: the record is freed here
        m_queue.push_back(std::move(record));
        WakeLocked();
    }

    // Hands queued records to the handler until the queue is empty or the turn's time is used up.
    // Runs on the user-interface thread.
    void Drain() {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            std::unique_ptr<Record> record;
            Handler handler;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty() || m_context == nullptr) {
                    m_wakePending = false;
                    return;
                }
                if (timer.elapsed() >= kBatchMilliseconds) {
                    m_wakePending = false;
                    WakeLocked();
                    return;
                }
                record = std::move(m_queue.front());
                m_queue.pop_front();
                handler = m_handler;
            }
            // Without the lock: the handler may post records itself or show a window.
            if (handler) handler(std::move(record));
        }
    }

    std::size_t Queued() const {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

private:
    void WakeLocked() {
        if (m_wakePending) return;
        m_wakePending = true;
        std::weak_ptr<QtStatusSink> weak = this->weak_from_this();
        QMetaObject::invokeMethod(
            m_context,
            [weak] {
                if (auto self = weak.lock()) self->Drain();
            },
            Qt::QueuedConnection);
    }

    mutable std::mutex m_mutex;
    QObject* m_context = nullptr;  // guarded by m_mutex; cleared by Detach before the object goes
    Handler m_handler;
    std::deque<std::unique_ptr<Record>> m_queue;
    bool m_wakePending = false;
};

}  // namespace tw
