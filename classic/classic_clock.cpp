// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic_clock.h"

#include "host/host.h"

namespace classic {

namespace {

struct ClockEvent {
    bool enabled;
    uint32_t nextDueTick;
};

ClockEvent clockEvent{false, 0};

}  // namespace

void prepareClock() { clockEvent = ClockEvent{false, 0}; }

void enableClock() {
    clockEvent.enabled = true;
    clockEvent.nextDueTick = host::tickCount() + kClockPeriodTicks;
}

void disableClock() { clockEvent.enabled = false; }

bool clockTickDue() {
    if (!clockEvent.enabled) return false;
    uint32_t now = host::tickCount();
    // Unsigned difference: correct across the counter's wrap as well.
    if (static_cast<int32_t>(now - clockEvent.nextDueTick) < 0) return false;
    // The periods go on being counted from the enabling tick; however many
    // ended unseen, they make a single mark.
    uint32_t periodsEnded = (now - clockEvent.nextDueTick) / kClockPeriodTicks + 1;
    clockEvent.nextDueTick += periodsEnded * kClockPeriodTicks;
    return true;
}

}  // namespace classic
