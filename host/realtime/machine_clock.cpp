// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/realtime/machine_clock.h"

#include <algorithm>

namespace host {

int64_t MachineClock::machineTimeAt(int64_t wallUs) const {
    // Frozen at the moment the standstill began, so the result does not grow during it.
    if (standingStill()) wallUs = stillSinceUs_;
    return std::max(nowUs_, anchorMachineUs_ + (wallUs - anchorWallUs_) * speed_);
}

void MachineClock::beginWait(int64_t targetUs, int64_t wallUs) {
    const int64_t lengthUs = (targetUs - nowUs_) / speed_;
    // At speed 1, a 20000 us wait begun 25000 us past its due time moves the anchor; begun 15000
    // us past, it keeps the lag for later waits to absorb.
    if (wallUs - wallDueUs(targetUs) > lengthUs) {
        anchorMachineUs_ = targetUs;
        anchorWallUs_ = wallUs;
    }
}

void MachineClock::standStill(int64_t wallUs) {
    // A repeated call keeps the first moment, so goOn leaves out the whole pause.
    if (!standingStill()) stillSinceUs_ = wallUs;
}

void MachineClock::goOn(int64_t wallUs) {
    if (!standingStill()) return;
    anchorWallUs_ += std::max<int64_t>(0, wallUs - stillSinceUs_);
    stillSinceUs_ = -1;
}

void MachineClock::setSpeed(int speed, int64_t wallUs) {
    // speed_ is a divisor, so it must stay at least 1.
    if (speed < 1 || speed == speed_) return;
    // The point the wall clock stands for now keeps its place.
    const int64_t atWallUs = standingStill() ? stillSinceUs_ : wallUs;
    // Needs the old speed and old wall anchor, so it precedes both assignments.
    anchorMachineUs_ += (atWallUs - anchorWallUs_) * speed_;
    anchorWallUs_ = atWallUs;
    speed_ = speed;
}

}  // namespace host
