// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process machine for the classic screens: a tick counter that moves
// only when the game waits, keystrokes delivered at given tick counts, a copy
// of the text screen at every wait and a record of the tones.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/backend.h"
#include "host/host.h"
#include "host/pc/machine.h"

namespace test {

struct ScheduledKey {
    uint32_t tick;  // delivered once the tick count has reached this value
    host::BiosKey key;
};

struct QueuedTone {
    uint16_t frequencyHz;
    uint32_t units;
    bool operator==(const QueuedTone&) const = default;
};

using TextScreen = std::array<uint8_t, host::kTextBytes>;

class ScreensFakeBackend : public host::Backend {
public:
    // Thrown when the game waits longer than any test needs.
    static constexpr int kRunaway = 99;

    explicit ScreensFakeBackend(uint32_t tickLimit = 1000) : tickLimit_(tickLimit) {
        host::resetMachine();
        host::installBackend(this);
    }
    ~ScreensFakeBackend() override { host::installBackend(nullptr); }
    ScreensFakeBackend(const ScreensFakeBackend&) = delete;
    ScreensFakeBackend& operator=(const ScreensFakeBackend&) = delete;

    void schedule(uint32_t tick, host::BiosKey key) { keys_.push_back({tick, key}); }
    void scheduleChar(uint32_t tick, uint8_t ascii) { schedule(tick, {ascii, 0}); }
    void scheduleExtended(uint32_t tick, uint8_t scan) { schedule(tick, {0, scan}); }

    // The text screen as it was at each wait, in order.
    const std::vector<TextScreen>& framesAtWaits() const { return frames_; }
    void clearFrames() { frames_.clear(); }
    const std::vector<QueuedTone>& tones() const { return tones_; }
    uint32_t ticks() const { return ticks_; }

    void pollInput() override {
        while (next_ < keys_.size() && keys_[next_].tick <= ticks_) host::machine().keys.push(keys_[next_++].key);
    }
    void waitForKey() override {
        if (next_ >= keys_.size()) throw host::ProgramEnd{kRunaway};
        if (keys_[next_].tick > ticks_) ticks_ = keys_[next_].tick;
        pollInput();
    }
    uint32_t tickCount() override { return ticks_; }
    void waitTickChanges(uint32_t count) override {
        frames_.push_back(host::machine().text);
        ticks_ += count;
        if (ticks_ > tickLimit_) throw host::ProgramEnd{kRunaway};
    }
    void pacedStep(uint32_t) override {}
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits) override {
        tones_.push_back({frequencyHz, durationUnits});
    }

private:
    uint32_t tickLimit_;
    uint32_t ticks_ = 0;
    std::vector<ScheduledKey> keys_;
    size_t next_ = 0;
    std::vector<TextScreen> frames_;
    std::vector<QueuedTone> tones_;
};

// Attribute of cell (row, column), counted from 1, of a text screen copy.
inline uint8_t attributeAt(const TextScreen& screen, int row, int column) {
    return screen[160 * (row - 1) + 2 * (column - 1) + 1];
}
inline uint8_t characterAt(const TextScreen& screen, int row, int column) {
    return screen[160 * (row - 1) + 2 * (column - 1)];
}

}  // namespace test
