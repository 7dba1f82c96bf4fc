// SPDX-License-Identifier: GPL-3.0-or-later
// Beeps, waits in clock ticks and the time of day, shared by both games.
#pragma once

#include <cstdint>

// Queues a tone of frequencyHz for durationTicks clock ticks and returns at
// once. The duration is held in 1/32 tick, rounded half to even, at least 1.
void playTone(int16_t frequencyHz, double durationTicks);

// The tone length in 1/32 tick that playTone queues for durationTicks.
uint32_t toneUnits(double durationTicks);

// Waits for round-half-even(seconds * 18.2065...) changes of the tick count.
void waitSeconds(double seconds);

// Seconds since midnight (of the day the program started), in steps of one tick.
double timeOfDay();
