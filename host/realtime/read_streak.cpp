// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/realtime/read_streak.h"

namespace host {

namespace {

constexpr int kStepsToBegin = 2;
constexpr int64_t kIdleUs = 200000;

}  // namespace

bool ReadStreak::waitBegins(int64_t nowUs, bool keyWait) {
    bool on = on_;
    if (keyWait) {
        // Pause, quit prompt, "press any key": nothing is steered meanwhile.
        stepsInRow_ = 0;
        on = false;
    } else if (reads_ > 0) {
        ++stepsInRow_;
        lastReadStepUs_ = nowUs;
        if (stepsInRow_ >= kStepsToBegin) on = true;
    } else {
        stepsInRow_ = 0;
        if (nowUs - lastReadStepUs_ >= kIdleUs) on = false;
    }
    reads_ = 0;
    if (on == on_) return false;
    on_ = on;
    return true;
}

}  // namespace host
