// SPDX-License-Identifier: GPL-3.0-or-later
// A run: its set-up, the frame loop and the way out to the menu, with or
// without name entry.
#include "play/play_run.h"

#include "common/sound_time.h"
#include "highscores/high_scores.h"
#include "platform/steering.h"
#include "play/play_loop.h"
#include "play/play_screen.h"
#include "play/run_state.h"
#include "play/sprites.h"
#include "stars/stars.h"

namespace {

// Drives one run from set-up to its end. setUpRun puts the shared run and square at their start
// values and paints the first picture, then playFrame repeats until it reports something other
// than Continue. A quit goes straight back to the menu, while a spent ball first gets the end
// effect and the high-score entry.
constexpr int16_t kStartBallX = 160;
constexpr int16_t kStartEnergy = 10;

}  // namespace

void setUpRun() {
    run.ballX = kStartBallX;
    run.level = 1;
    square.step = 1;
    square.x = 137;
    square.hue = 32;
    square.y = 0;
    run.ballEnergy = kStartEnergy;
    run.gridSpeed = 0.5f;
    run.starMinimum = 1;
    run.shownSeconds = 0;
    run.elapsedSeconds = 0;

    drawPlayScreen();
    drawBall();
    stepSquare();
    stepStars(1, 1);
    waitSeconds(1);
    // Taken after the one-second wait, so that second does not count as time survived.
    run.runStart = wholeSecondsNow();
}

FrameOutcome playFrame() {
    steerBall();
    scrollGrid();
    drawBall();
    stepSquare();
    stepStars(run.level, run.starMinimum);
    updateClock();
    // Tested before the keys: a frame that spends the last energy ends as BallSpent and takes no
    // keystroke.
    if (hitTest()) return FrameOutcome::BallSpent;
    if (handlePlayKey()) return FrameOutcome::Quit;
    return FrameOutcome::Continue;
}

ScreenId playRun() {
    setUpRun();
    for (;;) {
        FrameOutcome outcome = playFrame();
        if (outcome == FrameOutcome::Quit) return ScreenId::Menu;
        if (outcome == FrameOutcome::BallSpent) break;
    }
    endOfRunEffect();
    enterHighScore(run.elapsedSeconds);
    return ScreenId::Menu;
}
