#include "platform/ThreadRegistry.h"

#include "platform/CrashHandler.h"

#include <iterator>
#include <utility>

namespace tw {

namespace {

struct StrayCount {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
};

// Never destroyed: a thread let go may end while the program's statics are being torn down.
StrayCount& StrayThreads() {
    static StrayCount* const count = new StrayCount;
    return *count;
}

}  // namespace

ThreadRegistry::ThreadRegistry() : m_state(std::make_shared<State>()) {}

ThreadRegistry::~ThreadRegistry() { JoinAll(); }

void ThreadRegistry::Start(std::function<void()> body) {
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    ReapLocked(lock);
    Entry& entry = state.entries.emplace_back();
    try {
        // The new thread marks its entry under the lock, which is held until the entry owns the thread.
        entry.thread = std::thread([shared = m_state, &entry, body = std::move(body)] {
            // Room for the crash report should this thread overflow its stack.
            const CrashAltStack altStack;
            try {
                body();
            } catch (...) {
            }
            bool stray = false;
            {
                std::lock_guard guard(shared->mutex);
                entry.done = true;
                stray = entry.letGo;
                if (!stray) --shared->running;
            }
            shared->ended.notify_all();
            if (stray) {
                StrayCount& strays = StrayThreads();
                {
                    std::lock_guard guard(strays.mutex);
                    --strays.running;
                }
                strays.ended.notify_all();
            }
        });
    } catch (...) {
        state.entries.pop_back();
        throw;
    }
    ++state.running;
}

void ThreadRegistry::ReapLocked(std::unique_lock<std::mutex>&) {
    State& state = *m_state;
    for (auto it = state.entries.begin(); it != state.entries.end();) {
        if (it->done) {
            // An ended thread only has to leave its last lines; joining it under the lock cannot block
            // on the lock.
            it->thread.join();
            it = state.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ThreadRegistry::JoinAll() {
    std::list<Entry> taken;
    {
        std::lock_guard lock(m_state->mutex);
        taken.splice(taken.end(), m_state->entries);
    }
    // The nodes keep their addresses in `taken`, so the threads still find their entries.
    for (Entry& e : taken) {
        if (e.thread.joinable()) {
            e.thread.join();
        }
    }
}

bool ThreadRegistry::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->mutex);
    return m_state->ended.wait_for(lock, timeout, [this] { return m_state->running == 0; });
}

std::size_t ThreadRegistry::Running() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

std::size_t ThreadRegistry::LetGo() {
    State& state = *m_state;
    std::size_t count = 0;
    {
        std::lock_guard lock(state.mutex);
        StrayCount& strays = StrayThreads();
        for (auto it = state.entries.begin(); it != state.entries.end();) {
            const auto next = std::next(it);
            if (!it->done) {
                // Counted as a stray before it can end and uncount itself: it needs this lock to end.
                {
                    std::lock_guard guard(strays.mutex);
                    ++strays.running;
                }
                it->letGo = true;
                it->thread.detach();
                state.strays.splice(state.strays.end(), state.entries, it);
                --state.running;
                ++count;
            }
            it = next;
        }
    }
    if (count > 0) state.ended.notify_all();
    return count;
}

std::size_t ThreadRegistry::Strays() {
    StrayCount& strays = StrayThreads();
    std::lock_guard lock(strays.mutex);
    return strays.running;
}

bool ThreadRegistry::WaitForStrays(std::chrono::milliseconds timeout) {
    StrayCount& strays = StrayThreads();
    std::unique_lock lock(strays.mutex);
    return strays.ended.wait_for(lock, timeout, [&strays] { return strays.running == 0; });
}

}  // namespace tw
