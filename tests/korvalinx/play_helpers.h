// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving runs of korvalinx through headless scripts: when each
// frame of a run ends on the virtual clock, the clock's whole seconds, and
// readers for what a play screen shows (ball, square, text, digits).
#pragma once

#include "support/game_runner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace play {

inline constexpr int64_t kFrameUs = 10000;
// The menu is up by then; Enter on its first entry starts a run.
inline constexpr double kStartKeySeconds = 0.5;

// When the frames of a run started by the Enter at kStartKeySeconds end,
// measured once from the frame log of a probe run.
struct Timeline {
    int64_t setUpWaitEndUs;  // end of the one-second wait of the set-up
    int64_t frameEndUs(int frame) const { return setUpWaitEndUs + kFrameUs * frame; }  // frame 1, 2, ...
    int32_t runStart() const;  // whole seconds of the clock at the end of the set-up
};
const Timeline& timeline();

// The headless clock: tick count and its whole seconds at a virtual time.
uint32_t tickAt(int64_t us);
int32_t wholeSecondsAt(int64_t us);
// The virtual time at which `changes` tick changes after `us` have happened.
int64_t afterTickChanges(int64_t us, int changes);

// "at S.ssssss" for a virtual time in microseconds.
std::string at(int64_t us);

// A script that starts a run; further lines are added in time order.
struct RunScript {
    std::vector<std::string> settings;
    std::vector<std::string> events;
    RunScript& setting(const std::string& line);
    RunScript& event(int64_t us, const std::string& action);
    std::string text() const;
};

// Runs the script in dir; fails the test when the program does not exit with 0.
void runScript(const test::ScratchDir& dir, const RunScript& script);

// The ball's x position read off the shot (its row 179), or -1.
int ballXIn(const test::Shot& shot);

// The falling square as seen in a shot: pixels of the square colours 32..103
// inside the field's columns.
struct SquareSeen {
    bool found = false;
    int x = 0;       // left column
    int y = 0;       // centre row
    int hue = 0;     // its full colour
};
SquareSeen squareIn(const test::Shot& shot);

// The text of cells (row, column ..) in the 8x8 font, read by matching glyphs
// of the given colour; '?' for a cell that matches none.
std::string textAt(const test::Shot& shot, int row, int column, int length, uint8_t colour, int cellHeight = 8);

// Pixels of colour in the box.
int countIn(const test::Shot& shot, uint8_t colour, int x0, int y0, int x1, int y1);

// Pixels a seven-segment digit 0..9 lights in a 20x30 box.
int digitPixels(int digit);

// Tones of a given frequency and length, in the order logged.
std::vector<test::ToneEntry> tonesOf(const std::vector<test::ToneEntry>& tones, int frequencyHz, int units);

}  // namespace play
