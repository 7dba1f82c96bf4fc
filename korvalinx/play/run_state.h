// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the one run in progress, and the falling square it shares with
// the menu marker.
#pragma once

#include <cstdint>

struct FallingSquare {
    int16_t x;     // left column; covers x .. x+25
    int16_t y;     // centre row; covers y-10 .. y+10
    int16_t step;  // rows moved down per stepSquare
    int16_t hue;   // colour base c: drawn in c+48, c+24 and c
};

struct RunState {
    int16_t ballX;
    int16_t ballEnergy;
    int16_t level;
    float gridOffset;  // 0 <= value < 20; kept from run to run
    float gridSpeed;
    int16_t starMinimum;
    int32_t runStart;
    int16_t elapsedSeconds;
    int16_t shownSeconds;
    int32_t pauseStart;
};

extern RunState run;
extern FallingSquare square;

// Sets the state that lives for the whole program to its start values.
void resetRunStateForProgramStart();
