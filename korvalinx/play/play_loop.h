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
