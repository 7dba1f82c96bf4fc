// SPDX-License-Identifier: GPL-3.0-or-later
// Tone requests on their way from the game thread to the audio callback,
// without a lock: the game never holds anything the callback waits for, so
// a game thread that loses its CPU cannot make the sound late. One writer
// (the game), one reader (the callback).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace host {

struct ToneRequest {
    uint16_t frequencyHz;
    uint32_t durationUnits;
    int64_t requestedUs;  // when it was asked for
};

class ToneRequests {
public:
    static constexpr uint32_t kCapacity = 1024;

    // The game's side: false when full.
    bool push(const ToneRequest& request) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
        slots_[tail % kCapacity] = request;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The callback's side: the oldest request, if any, stays in place
    // until taken with pop.
    const ToneRequest* front() const {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[head % kCapacity];
    }
    void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<ToneRequest, kCapacity> slots_{};
    std::atomic<uint32_t> head_{0};  // next to read; counts on past kCapacity
    std::atomic<uint32_t> tail_{0};  // next to write
};

}  // namespace host
