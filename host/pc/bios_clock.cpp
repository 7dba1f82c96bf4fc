// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/bios_clock.h"

#include "host/host.h"

#include <numeric>

namespace host {

namespace {

// Ticks per microsecond, kTickClockHz / (kClockCyclesPerTick * 1e6), as the
// fraction kTicksPerPeriod / kMicrosPerPeriod in lowest terms.
constexpr int64_t kMicrosPerCycleRun = kClockCyclesPerTick * 1000000;
constexpr int64_t kCommonFactor = std::gcd(kTickClockHz, kMicrosPerCycleRun);
constexpr int64_t kMicrosPerPeriod = kMicrosPerCycleRun / kCommonFactor;  // 3276800000
constexpr int64_t kTicksPerPeriod = kTickClockHz / kCommonFactor;         // 59659
static_assert(kMicrosPerPeriod == 3276800000 && kTicksPerPeriod == 59659);

}  // namespace

// The products are split so that no intermediate value leaves 64 bits: whole
// periods of kMicrosPerPeriod give whole kTicksPerPeriod ticks, and the rest
// is below 2^48 once multiplied.
uint32_t biosTickAt(int64_t sinceMidnightUs) {
    if (sinceMidnightUs < 0) return 0;
    const int64_t periods = sinceMidnightUs / kMicrosPerPeriod;
    const int64_t rest = sinceMidnightUs % kMicrosPerPeriod;
    return static_cast<uint32_t>(periods * kTicksPerPeriod + rest * kTicksPerPeriod / kMicrosPerPeriod);
}

// The first microsecond at which tick n holds is ceil(n * kMicros / kTicks).
int64_t nextTickChangeAfter(int64_t sinceMidnightUs) {
    const int64_t nextTick = static_cast<int64_t>(biosTickAt(sinceMidnightUs)) + 1;
    const int64_t periods = nextTick / kTicksPerPeriod;
    const int64_t rest = nextTick % kTicksPerPeriod;
    return periods * kMicrosPerPeriod + (rest * kMicrosPerPeriod + kTicksPerPeriod - 1) / kTicksPerPeriod;
}

}  // namespace host
