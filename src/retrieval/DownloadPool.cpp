#include "retrieval/DownloadPool.h"

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "retrieval/DownloadRecords.h"
#include "retrieval/download.h"

// Shared with the workers, so that one let go at the program's end still finds it.
struct DownloadPool::State final : DownloadWaits, std::enable_shared_from_this<DownloadPool::State> {
    mutable std::mutex mutex;
    std::deque<std::unique_ptr<CDownloadParam>> queue;
    tw::ThreadRegistry* threads = nullptr;  // null once closed
    std::size_t limit = 1;
    std::size_t workers = 0;  // in the worker loop
    std::size_t waiting = 0;  // of them, waiting for other requests' jobs

    std::size_t ServingLocked() const { return workers - waiting; }

    void BeginWaitForOthers() override;
    void EndWaitForOthers() override;

    // Starts workers while requests wait and fewer than `limit` serve, each taking the first request with
    // it. Called with the lock held.
    void StartWorkersLocked();
    static void Work(const std::shared_ptr<State>& state, std::unique_ptr<CDownloadParam> request);
};

void DownloadPool::State::StartWorkersLocked() {
    while (!queue.empty() && ServingLocked() < limit) {
        std::unique_ptr<CDownloadParam> request = std::move(queue.front());
        queue.pop_front();
        if (!threads) {
            request->PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            continue;
        }
        // A std::function must be copyable: the request travels in a shared pointer that the worker empties.
        std::shared_ptr<std::unique_ptr<CDownloadParam>> shared;
        try {
            shared = std::make_shared<std::unique_ptr<CDownloadParam>>(std::move(request));
            threads->Start([self = shared_from_this(), shared] { Work(self, std::move(*shared)); });
            // The new worker counts itself out under this lock, so it cannot do so before it is counted in.
            ++workers;
        } catch (const std::exception& e) {
            // No thread took the request: it is still where it was put.
            if (shared) request = std::move(*shared);
            if (ServingLocked() > 0) {
                // A worker that serves takes it when its request is done.
                queue.push_front(std::move(request));
                return;
            }
            // No worker serves and none can start: the request ends here, saying why, and the events of its
            // jobs are set as it goes, so that nothing waits for it. The next one may fare better.
            EndUnstartedDownload(*request, ThreadStartFailure(e));
        }
    }
}

void DownloadPool::State::Work(const std::shared_ptr<State>& state, std::unique_ptr<CDownloadParam> request) {
    while (request) {
        try {
            QuotationDownloadThread(std::move(request), state.get());
        } catch (...) {
            // The request reported its own failure as far as it could; the worker goes on with the next.
        }
        std::lock_guard lock(state->mutex);
        // A worker started while others waited for other requests ends once those serve again.
        if (state->queue.empty() || state->ServingLocked() > state->limit) {
            --state->workers;
            return;
        }
        request = std::move(state->queue.front());
        state->queue.pop_front();
    }
}

// The request waited for may still be queued behind the waiting one: another worker serves meanwhile.
void DownloadPool::State::BeginWaitForOthers() {
    std::lock_guard lock(mutex);
    ++waiting;
    StartWorkersLocked();
}

void DownloadPool::State::EndWaitForOthers() {
    std::lock_guard lock(mutex);
    --waiting;
}

DownloadPool::DownloadPool(tw::ThreadRegistry& threads, std::size_t workers) : m_state(std::make_shared<State>()) {
    m_state->threads = &threads;
    m_state->limit = std::max<std::size_t>(workers, 1);
}

DownloadPool::~DownloadPool() { Close(); }

void DownloadPool::Add(std::vector<std::unique_ptr<CDownloadParam>> requests) {
    for (const auto& request : requests) {
        if (request && !request->m_bAnnounced) {
            request->PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
            request->m_bAnnounced = true;
        }
    }
    std::lock_guard lock(m_state->mutex);
    for (auto& request : requests) {
        if (request) m_state->queue.push_back(std::move(request));
    }
    m_state->StartWorkersLocked();
}

void DownloadPool::Close() {
    std::deque<std::unique_ptr<CDownloadParam>> left;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->threads = nullptr;
        left.swap(m_state->queue);
    }
    // Their events are set as they go, so a worker still waiting for one of them goes on.
    for (const auto& request : left) request->PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
}

std::size_t DownloadPool::Queued() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.size();
}

std::size_t DownloadPool::Workers() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->workers;
}
