// The workers of the list updates. An update of hundreds of items makes hundreds of requests, of which only
// a few may transfer at once (the document's download slots); the requests wait here in turn, and a few
// workers take them one after another, so that an update holds no more threads, memory and search helpers
// than those transfers can keep busy, and goes on however few threads the system allows.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ThreadRegistry.h"

class CDownloadParam;

class DownloadPool {
public:
    // Workers run on `threads`, which must outlive the pool's workers or see Close() first; at most
    // `workers` serve at once (at least one), besides those that wait for the jobs of other requests.
    DownloadPool(tw::ThreadRegistry& threads, std::size_t workers);
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    // Announces every job of `requests` (DOWNLOAD_INITIALIZED, so that the receiver counts them from now on)
    // and queues them in their order. Where a request's turn comes while no worker serves and none can be
    // started, it ends with the cause and the next one is tried.
    void Add(std::vector<std::unique_ptr<CDownloadParam>> requests);
    // No worker is started any more: the threads' owner is going away. Requests still queued end aborted.
    void Close();

    // Requests no worker has taken yet.
    std::size_t Queued() const;
    // The workers that run, those that wait for other requests included.
    std::size_t Workers() const;

    // How many workers an update may keep serving for each of its transfer slots: one transfers while the
    // other converts and searches the page it fetched.
    static constexpr std::size_t kWorkersPerSlot = 2;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
