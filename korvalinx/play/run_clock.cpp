#include "common/sound_time.h"
#include "play/play_loop.h"
#include "play/play_screen.h"
#include "play/run_state.h"

#include <cmath>

namespace {

constexpr int16_t kSecondsPerLevel = 30;
// The run's time is a 16-bit count; it stops at its top instead of wrapping.
constexpr int32_t kMostElapsedSeconds = 32767;

}  // namespace

int32_t wholeSecondsNow() { return static_cast<int32_t>(std::floor(timeOfDay())); }

void updateClock() {
    int32_t elapsed = wholeSecondsNow() - run.runStart;
    // The arrow warning takes off a whole second after waiting slightly less,
    // so the count can dip below the run's start for a moment.
    if (elapsed < 0) elapsed = 0;
    if (elapsed > kMostElapsedSeconds) elapsed = kMostElapsedSeconds;
    run.elapsedSeconds = static_cast<int16_t>(elapsed);
    if (run.elapsedSeconds == run.shownSeconds) return;

    showSeconds(static_cast<int16_t>(run.elapsedSeconds % 60));
    const int16_t reached = static_cast<int16_t>(run.elapsedSeconds / kSecondsPerLevel + 1);
    if (reached > run.level) {
        // Minutes change only on multiples of 60 s, which are level boundaries.
        showMinutes(static_cast<int16_t>(run.elapsedSeconds / 60));
        run.level = reached;
        if (run.level > 5) run.starMinimum = 2;
        if (run.level < 6) {
            run.gridSpeed = static_cast<float>(run.level / 10.0 + 0.4);
        } else {
            run.gridSpeed = 1.0f;
        }
        showLevel(run.level);
    }
    run.shownSeconds = run.elapsedSeconds;
}
