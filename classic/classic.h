// SPDX-License-Identifier: GPL-3.0-or-later
// The classic game: its outer cycle, the state of a run and the operations of
// its screens.
#pragma once

#include <cstdint>

namespace classic {

enum class ClassicScreen { Intro, Run, TopTen };

struct ClassicRun {
    int16_t playerX;
    int16_t dropX;
    int16_t dropY;
    int16_t dropColour;
    int16_t dropStep;
    int16_t level;
    int16_t elapsedSeconds;
    int16_t minutesShown;
    int16_t secondsShown;
    // Whole seconds of the time of day at the clock start. A float (as the
    // DOS game held it) loses whole seconds past 2^24 s, which the clock
    // reaches in a long session; a double holds every one exactly.
    double runStartSecond;
};

extern ClassicRun run;
extern int16_t gridOffset;   // y of the topmost grid line; >= 200 before a run
extern int16_t titleHue;     // colour counter of the intro's title cycle
extern int16_t glintColumn;  // head of the intro's glint on row 17

void classicMain();
ClassicScreen runIntro();
ClassicScreen playRun();
ClassicScreen runTopTen();
void showTopTen();

void scatterStars();
void drawGrid();
void drawSegmentNumber(int16_t x, int16_t y, int16_t colour, int16_t n);
void showLevel();
void showClock(int16_t minutes, int16_t seconds);
void drawPanelLabels();

}  // namespace classic
