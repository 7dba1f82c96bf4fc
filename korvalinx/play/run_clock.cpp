// SPDX-License-Identifier: GPL-3.0-or-later
// The run's clock and the level rule: the time comes from the clock, the
// level from the time.
#include "common/sound_time.h"
#include "play/play_loop.h"
#include "play/play_screen.h"
#include "play/run_state.h"

#include <cmath>

namespace {

constexpr int32_t kSecondsPerLevel = 30;
// The run's time is a 16-bit count; it stops at its top instead of wrapping.
constexpr int32_t kMostElapsedSeconds = 32767;

}  // namespace

int32_t wholeSecondsNow() { return static_cast<int32_t>(std::floor(timeOfDay())); }

int16_t elapsedFromClock(int32_t wholeSeconds, int32_t runStart) {
    int32_t elapsed = wholeSeconds - runStart;
    // The arrow warning takes off a whole second after waiting slightly less,
    // so right after the start the count could dip below zero.
    if (elapsed < 0) elapsed = 0;
    if (elapsed > kMostElapsedSeconds) elapsed = kMostElapsedSeconds;
    return static_cast<int16_t>(elapsed);
}

int16_t levelForSeconds(int16_t elapsedSeconds) {
    return static_cast<int16_t>(elapsedSeconds / kSecondsPerLevel + 1);
}

float gridSpeedForLevel(int16_t level) {
    if (level < 6) return static_cast<float>(level / 10.0 + 0.4);
    return 1.0f;
}

void updateClock() {
    run.elapsedSeconds = elapsedFromClock(wholeSecondsNow(), run.runStart);
    if (run.elapsedSeconds == run.shownSeconds) return;

    showSeconds(static_cast<int16_t>(run.elapsedSeconds % 60));
    const int16_t reached = levelForSeconds(run.elapsedSeconds);
    if (reached > run.level) {
        // Minutes change only on multiples of 60 s, which are level boundaries.
        showMinutes(static_cast<int16_t>(run.elapsedSeconds / 60));
        run.level = reached;
        if (run.level > 5) run.starMinimum = 2;
        run.gridSpeed = gridSpeedForLevel(run.level);
        showLevel(run.level);
    }
    run.shownSeconds = run.elapsedSeconds;
}
