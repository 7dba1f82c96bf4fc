#include "host/bios_clock.h"

#include "host/host.h"

namespace host {

namespace {
constexpr int64_t kMicrosTimesPitPerTick = kPitTicksPerBiosTick * 1000000;
}

uint32_t biosTickAt(int64_t sinceMidnightUs) {
    return static_cast<uint32_t>(sinceMidnightUs * kPitClockHz / kMicrosTimesPitPerTick);
}

int64_t nextTickChangeAfter(int64_t sinceMidnightUs) {
    int64_t nextTick = static_cast<int64_t>(biosTickAt(sinceMidnightUs)) + 1;
    return (nextTick * kMicrosTimesPitPerTick + kPitClockHz - 1) / kPitClockHz;
}

}  // namespace host
