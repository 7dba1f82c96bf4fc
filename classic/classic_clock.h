// SPDX-License-Identifier: GPL-3.0-or-later
// The run's once-a-second clock event. While enabled, every 18 ticks of the
// system clock mark it due; the play loop takes the mark at one point of each
// pass. Ticks that fall due while nobody looks (a pause) give one mark.
#pragma once

#include <cstdint>

namespace classic {

inline constexpr uint32_t kClockPeriodTicks = 18;  // one second in whole ticks

void prepareClock();  // set up, disabled
void enableClock();   // the first period starts now
void disableClock();
// True once per elapsed period while enabled; takes the mark.
bool clockTickDue();

}  // namespace classic
