#include "platform/ArrivingBytes.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/BulkAllocator.h"

namespace tw {

ArrivingBytes::ArrivingBytes(ByteBlock block, Producer produce, bool wait) : m_block(std::move(block)) {
    auto run = [this, produce = std::move(produce)](std::stop_token stop) {
        std::string error;
        try {
            error = produce(*this, stop);
        } catch (const std::exception& e) {
            error = e.what();
        }
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_error = std::move(error);
        }
        m_changed.notify_all();
    };
    if (wait) {
        run(std::stop_token());
        return;
    }
    try {
        m_thread = std::jthread(run);
    } catch (const std::system_error&) {
        // The system allows no more threads: the bytes arrive here, before the reader begins, which is
        // slower but gives the reader the same bytes.
        run(std::stop_token());
    }
}

ArrivingBytes::ArrivingBytes(ByteBlock block) : m_block(std::move(block)) {
    m_arrived.store(m_block.size(), std::memory_order_release);
    m_ended = true;
}

ArrivingBytes::~ArrivingBytes() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void ArrivingBytes::Arrive(size_t end) {
    {
        // Published under the lock, so that a reader between its check and its wait cannot miss it.
        std::lock_guard lock(m_mutex);
        m_arrived.store(end, std::memory_order_release);
    }
    m_changed.notify_all();
}

size_t ArrivingBytes::WaitFor(size_t end) const {
    size_t arrived = Arrived();
    if (arrived >= end) return arrived;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ended || Arrived() >= end; });
    return Arrived();
}

std::string ArrivingBytes::Finish() {
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_error;
}

ByteBlock ArrivingBytes::TakeBlock() {
    Finish();
    m_block.Resize(Arrived());
    m_arrived.store(0, std::memory_order_release);
    return std::move(m_block);
}

void ArrivingBytes::Release(size_t n) { ReleaseHugePages(m_block.data(), std::min(n, Arrived())); }

}  // namespace tw
