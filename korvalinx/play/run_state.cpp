// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/run_state.h"

// Holds the run and the square, cleared together at program start.
RunState run;
FallingSquare square;

void resetRunStateForProgramStart() {
    run = RunState{};
    run.gridOffset = 0.0f;
    square = FallingSquare{};
}
