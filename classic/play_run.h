// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of a classic run: its start, one pass of the play loop, the
// clock handler and the three endings.
#pragma once

#include "classic/classic.h"

#include <cstdint>

namespace classic {

inline constexpr int16_t kPlayerY = 180;
inline constexpr int16_t kPlayerRadius = 10;
inline constexpr int16_t kDropRadius = 15;
inline constexpr int16_t kPlayerColour = 14;
inline constexpr int16_t kTimeOutSeconds = 270;

enum class RunEnding { None, Hit, TimeOut, Esc };

// The mouse's horizontal position halved (halves to even); 0 without a driver.
int16_t readMouseX();

// Steps 3 and 4 of a pass: two pixels towards mouseX within 84..236.
int16_t stepPlayer(int16_t playerX, int16_t mouseX);

// The hit window: 160 < dropY < 190 and |dropX - playerX| < 24.
bool dropHitsPlayer(int16_t dropX, int16_t dropY, int16_t playerX);

// The level the clock's seconds call for: 1 + whole half-minutes, at most 9.
int16_t levelForSeconds(int16_t elapsedSeconds);

void startRun();
// One pass of the play loop, paced; returns how the run ended, if it did.
RunEnding playPass();
// Sounds and hands on after an ending; returns the next screen.
ClassicScreen finishRun(RunEnding ending);

// The once-a-second clock handler: elapsed time, clock display, level steps;
// marks the time-out when the time has reached 4:30.
void clockTick();

}  // namespace classic
