// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/sdl/tone_requests.h"

#include <memory>
#include <thread>

namespace {

// In order, one at a time, refused when full and taken again once there is
// room, across many turns of the ring.
TEST(SdlToneRequests, FirstInFirstOutAndFullAtCapacity) {
    auto requests = std::make_unique<host::ToneRequests>();
    EXPECT_EQ(requests->front(), nullptr);
    uint32_t next = 0, taken = 0;
    for (int turn = 0; turn < 5; ++turn) {
        while (requests->push({static_cast<uint16_t>(next), next, int64_t{next}})) ++next;
        EXPECT_EQ(next - taken, host::ToneRequests::kCapacity) << "turn " << turn;
        // Taking some leaves room for as many.
        for (int k = 0; k < 700; ++k, ++taken) {
            const host::ToneRequest* front = requests->front();
            ASSERT_NE(front, nullptr);
            ASSERT_EQ(front->durationUnits, taken);
            ASSERT_EQ(front, requests->front()) << "front stays until popped";
            requests->pop();
        }
    }
    while (const host::ToneRequest* front = requests->front()) {
        ASSERT_EQ(front->durationUnits, taken++);
        requests->pop();
    }
    EXPECT_EQ(taken, next);
}

// A writer and a reader on two threads, as the game and the audio callback:
// every request arrives once, whole and in order.
TEST(SdlToneRequests, WriterAndReaderOnTwoThreads) {
    auto requests = std::make_unique<host::ToneRequests>();
    constexpr uint32_t kCount = 200000;
    std::thread writer([&] {
        for (uint32_t i = 0; i < kCount; ++i)
            while (!requests->push({static_cast<uint16_t>(i & 0xFFFF), i, int64_t{i} * 3})) std::this_thread::yield();
    });
    uint32_t expected = 0;
    while (expected < kCount) {
        const host::ToneRequest* front = requests->front();
        if (front == nullptr) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(front->durationUnits, expected);
        ASSERT_EQ(front->frequencyHz, expected & 0xFFFF);
        ASSERT_EQ(front->requestedUs, int64_t{expected} * 3);
        requests->pop();
        ++expected;
    }
    writer.join();
    EXPECT_EQ(requests->front(), nullptr);
}

}  // namespace
