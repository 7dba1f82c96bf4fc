// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of the BIOS clock, stated once for the tests and worked out apart
// from the host's own arithmetic: at t microseconds since midnight the tick
// count is floor(t * 1193180 / 65536e6), and timeOfDay is the count times
// 0.05492549321979919 s.
#pragma once

#include <cstdint>

namespace test {

inline constexpr int64_t kTickRuleClockHz = 1193180;
inline constexpr int64_t kMicrosPerTickRun = int64_t{65536} * 1000000;  // 1193180 ticks take this long
inline constexpr double kTickSeconds = 0.05492549321979919;

__extension__ typedef unsigned __int128 WideTickProduct;

constexpr int64_t ofDayUs(int hours, int minutes, double seconds) {
    return (int64_t{hours} * 3600 + int64_t{minutes} * 60) * 1000000 + static_cast<int64_t>(seconds * 1e6 + 0.5);
}

constexpr uint64_t ticksAtUs(int64_t us) {
    return static_cast<uint64_t>(static_cast<WideTickProduct>(us) * kTickRuleClockHz / kMicrosPerTickRun);
}

// The first microsecond at which the count is tick.
constexpr int64_t firstUsOfTick(uint64_t tick) {
    return static_cast<int64_t>((static_cast<WideTickProduct>(tick) * kMicrosPerTickRun + kTickRuleClockHz - 1) /
                                kTickRuleClockHz);
}

// The first microsecond after us at which the count has changed `changes` times.
constexpr int64_t afterTickChanges(int64_t us, uint64_t changes) { return firstUsOfTick(ticksAtUs(us) + changes); }

}  // namespace test
