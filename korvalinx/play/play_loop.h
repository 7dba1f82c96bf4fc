// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of a run that playRun strings together: set-up, one frame, the
// clock and level rule, the hit test, the keys of play and the end effect.
#pragma once

#include <cstdint>

enum class FrameOutcome : uint8_t {
    Continue,
    BallSpent,  // the last energy unit is gone
    Quit,       // the player confirmed the quit prompt
};

void setUpRun();
FrameOutcome playFrame();

// Whole seconds of the time of day.
int32_t wholeSecondsNow();
// Seconds survived: the clock's whole seconds less the run's start, held to
// 0..32767.
int16_t elapsedFromClock(int32_t wholeSeconds, int32_t runStart);
// One level per 30 seconds, starting at 1.
int16_t levelForSeconds(int16_t elapsedSeconds);
// Grid rows per frame: 0.5 at level 1, a tenth more per level up to 1.0.
float gridSpeedForLevel(int16_t level);
void updateClock();

// True when a square with centre row y and left column x overlaps the ball.
bool squareHitsBall(int16_t squareX, int16_t squareY, int16_t ballX);
// Costs one energy unit on contact; true once the energy is gone.
bool hitTest();

// Takes at most one keystroke; true when the run is to end at once.
bool handlePlayKey();
bool quitPrompt();
void pauseRun();
void arrowWarning();

void endOfRunEffect();
