// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sound_time.h"

#include "common/rounding.h"
#include "host/host.h"

uint32_t toneUnits(double durationTicks) {
    double units = roundHalfEven(durationTicks * host::kToneUnitsPerTick);
    if (!(units >= 1.0)) return 1;
    if (units > 4.0e9) return 4000000000u;
    return static_cast<uint32_t>(units);
}

void playTone(int16_t frequencyHz, double durationTicks) {
    // Every frequency the games ask for is at least 37 Hz; hold anything lower
    // there rather than hand the speaker a divisor it cannot take.
    uint16_t frequency = frequencyHz < 37 ? 37 : static_cast<uint16_t>(frequencyHz);
    host::queueTone(frequency, toneUnits(durationTicks));
}

void waitSeconds(double seconds) {
    double ticks = roundHalfEven(seconds * host::kTicksPerSecond);
    if (!(ticks >= 1.0)) return;
    host::waitTickChanges(static_cast<uint32_t>(ticks));
}

double timeOfDay() {
    return host::tickCount() * host::kSecondsPerTick;
}
