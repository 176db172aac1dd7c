#include "platform/ThreadRegistry.h"

#include "platform/CrashHandler.h"

#include <utility>

namespace tw {

ThreadRegistry::~ThreadRegistry() { JoinAll(); }

void ThreadRegistry::Start(std::function<void()> body) {
    std::unique_lock lock(m_mutex);
    ReapLocked(lock);
    Entry& entry = m_entries.emplace_back();
    try {
        // The new thread marks its entry under the lock, which is held until the entry owns the thread.
        entry.thread = std::thread([this, &entry, body = std::move(body)] {
            // Room for the crash report should this thread overflow its stack.
            const CrashAltStack altStack;
            try {
                body();
            } catch (...) {
            }
            {
                std::lock_guard guard(m_mutex);
                entry.done = true;
                --m_running;
            }
            m_ended.notify_all();
        });
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    ++m_running;
}

void ThreadRegistry::ReapLocked(std::unique_lock<std::mutex>&) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->done) {
            // An ended thread only has to leave its last lines; joining it under the lock cannot block
            // on the lock.
            it->thread.join();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ThreadRegistry::JoinAll() {
    std::list<Entry> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.splice(taken.end(), m_entries);
    }
    // The nodes keep their addresses in `taken`, so the threads still find their entries.
    for (Entry& e : taken) {
        if (e.thread.joinable()) {
            e.thread.join();
        }
    }
}

bool ThreadRegistry::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_running == 0; });
}

std::size_t ThreadRegistry::Running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

}  // namespace tw
