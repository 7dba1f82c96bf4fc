// SPDX-License-Identifier: GPL-3.0-or-later
// Contact between the falling square and the ball, and the energy it costs.
#include "common/sound_time.h"
#include "platform/screen.h"
#include "play/play_loop.h"
#include "play/run_state.h"

bool squareHitsBall(int16_t squareX, int16_t squareY, int16_t ballX) {
    // The square's box x..x+25, y-10..y+10 against the ball's box
    // ballX-20..ballX, rows 171..187.
    const int32_t dx = static_cast<int32_t>(squareX) - ballX;
    return squareY > 160 && squareY < 198 && dx > -46 && dx < 1;
}

bool hitTest() {
    if (!squareHitsBall(square.x, square.y, run.ballX)) return false;
    playTone(3000, 0.3);
    run.ballEnergy = static_cast<int16_t>(run.ballEnergy - 1);
    drawEnergyGauge();
    return run.ballEnergy <= 0;
}
