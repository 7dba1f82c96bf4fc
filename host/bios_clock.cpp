#include "host/bios_clock.h"

#include "host/host.h"

namespace host {

namespace {

// Ticks per microsecond as the fraction kTicks / kMicros in lowest terms
// (1193182 / 65536e6 shares only the factor 2).
constexpr int64_t kMicrosPerTickPeriod = kPitTicksPerBiosTick * 1000000 / 2;  // 32768e6
constexpr int64_t kTicksPerTickPeriod = kPitClockHz / 2;                      // 596591
static_assert(kMicrosPerTickPeriod * 2 == kPitTicksPerBiosTick * 1000000);
static_assert(kTicksPerTickPeriod * 2 == kPitClockHz);

}  // namespace

// The products are split so that no intermediate value leaves 64 bits: whole
// periods of kMicrosPerTickPeriod give whole kTicksPerTickPeriod ticks, and the
// rest is below 2^55 once multiplied.
uint32_t biosTickAt(int64_t sinceMidnightUs) {
    if (sinceMidnightUs < 0) return 0;
    const int64_t periods = sinceMidnightUs / kMicrosPerTickPeriod;
    const int64_t rest = sinceMidnightUs % kMicrosPerTickPeriod;
    return static_cast<uint32_t>(periods * kTicksPerTickPeriod + rest * kTicksPerTickPeriod / kMicrosPerTickPeriod);
}

// The first microsecond at which tick n holds is ceil(n * kMicros / kTicks).
int64_t nextTickChangeAfter(int64_t sinceMidnightUs) {
    const int64_t nextTick = static_cast<int64_t>(biosTickAt(sinceMidnightUs)) + 1;
    const int64_t periods = nextTick / kTicksPerTickPeriod;
    const int64_t rest = nextTick % kTicksPerTickPeriod;
    return periods * kMicrosPerTickPeriod + (rest * kMicrosPerTickPeriod + kTicksPerTickPeriod - 1) / kTicksPerTickPeriod;
}

}  // namespace host
