// A block of bytes that a thread of its own fills from front to back (reading a file, unpacking an
// entry) while the caller already reads the part that has arrived: loading a large portfolio then costs
// about as long as the slower of the two instead of both in turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/ByteBlock.h"

namespace tw {

class ArrivingBytes {
public:
    // Fills the bytes: calls Arrive as the front of the block becomes final and returns "" when it has
    // produced what it could, or why it failed. It should return soon once `stop` is requested.
    using Producer = std::function<std::string(ArrivingBytes& bytes, std::stop_token stop)>;

    // Starts `produce` on its own thread over `block`, whose size is the most that can arrive; or, with
    // `wait` or where no thread can be started, runs it to its end before returning.
    ArrivingBytes(ByteBlock block, Producer produce, bool wait = false);
    // Bytes that have all arrived already; no thread.
    explicit ArrivingBytes(ByteBlock block);
    // Stops the producer and waits for it.
    ~ArrivingBytes();
    ArrivingBytes(const ArrivingBytes&) = delete;
    ArrivingBytes& operator=(const ArrivingBytes&) = delete;

    // The whole block; only its first Arrived() bytes may be read.
    std::span<const uint8_t> Span() const { return m_block.span(); }
    size_t Size() const { return m_block.size(); }

    // ---- for the producer ----
    uint8_t* Data() { return m_block.data(); }
    // The first `end` bytes are final (end only grows).
    void Arrive(size_t end);

    // ---- for the reader ----
    size_t Arrived() const { return m_arrived.load(std::memory_order_acquire); }
    // Waits until at least `end` bytes have arrived or the producer has ended; returns how many have.
    size_t WaitFor(size_t end) const;
    // Waits for the producer to end: "" when it succeeded, else why not. Fewer bytes than the block holds
    // may have arrived even then (a file that ended early).
    std::string Finish();
    // Gives back the memory of the first `n` bytes, which the reader has used up.
    void Release(size_t n);
    // After Finish: the bytes that arrived, as a block of their own.
    ByteBlock TakeBlock();

private:
    ByteBlock m_block;
    std::atomic<size_t> m_arrived{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_ended = false;  // under m_mutex
    std::string m_error;   // under m_mutex, set when ended
    std::jthread m_thread;
};

}  // namespace tw
