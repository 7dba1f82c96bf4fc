/*
 * Ties machine time to the wall clock by moving offsetUs_ when a wait starts far too late or a
 * standstill ends.
 */
#include "host/realtime/machine_clock.h"

#include <algorithm>

namespace host {

int64_t MachineClock::machineTimeAt(int64_t wallUs) const {
    if (standingStill()) wallUs = stillSinceUs_;
    return std::max(nowUs_, wallUs - offsetUs_);
}

void MachineClock::beginWait(int64_t targetUs, int64_t wallUs) {
    const int64_t lengthUs = targetUs - nowUs_;
    // A 10000 us wait whose end is already 10001 us overdue becomes due at once.
    if (wallUs - wallDueUs(targetUs) > lengthUs) offsetUs_ = wallUs - targetUs;
}

void MachineClock::standStill(int64_t wallUs) {
    if (!standingStill()) stillSinceUs_ = wallUs;
}

void MachineClock::goOn(int64_t wallUs) {
    if (!standingStill()) return;
    // The wall time spent standing still shifts all later due times.
    offsetUs_ += std::max<int64_t>(0, wallUs - stillSinceUs_);
    stillSinceUs_ = -1;
}

}  // namespace host
