// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the classic game's screens in this process on a headless script, from
// any screen of its cycle, and keeps the game's state for the test to read.
#pragma once

#include "classic/classic.h"
#include "support/game_runner.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace classic_test {

struct CycleResult {
    int exitStatus = -1;
    std::vector<classic::ClassicScreen> screens;  // every screen entered, in order
    std::string errorOutput;                      // what the game wrote to standard error
};

// Runs the cycle from `first` in dir (the current directory meanwhile) with
// `script` until it comes back to the intro, which is recorded but not run,
// or until the script is used up. The top-ten list starts on the graphics
// screen a run leaves behind.
CycleResult runCycle(classic::ClassicScreen first, const std::filesystem::path& dir, const std::string& script);

// Virtual time in microseconds of the count-th change of the tick count after
// virtualUs, for a script starting at 12:00:00.
int64_t tickChangeAfterUs(int64_t virtualUs, int count);

// When the play loop starts: one second in whole ticks after the run begins at virtual time 0.
inline int64_t loopStartUs() { return tickChangeAfterUs(0, 18); }

// Whole seconds of the time of day (tick count times the tick's length) at
// virtualUs, for a script starting at 12:00:00.
int32_t wholeSecondsOfDayAt(int64_t virtualUs);

// Seconds the run's clock counts at virtualUs: whole seconds of the day then,
// less those at the loop start.
inline int32_t runSecondsAt(int64_t virtualUs) { return wholeSecondsOfDayAt(virtualUs) - wholeSecondsOfDayAt(loopStartUs()); }

// When the run's clock, due every 18 ticks from the loop start, first counts
// `seconds` (a run not paused meanwhile).
int64_t clockReachesUs(int32_t seconds);

// The tones requested after virtual time 0 (time 0 holds the first level beep).
std::vector<test::ToneEntry> tonesAfterStart(const std::filesystem::path& toneLog);

// True when every pixel of 8x8 text cell (row, column), counted from 1, is 0
// or `colour`, and pixels of `colour` are there exactly when `inked`.
bool cellShows(const test::Shot& shot, int row, int column, uint8_t colour, bool inked);

// Checks every cell of `text` written from (row, column): ink for characters
// other than blanks, nothing else in the cell.
void expectText(const test::Shot& shot, int row, int column, uint8_t colour, const std::string& text);

}  // namespace classic_test
