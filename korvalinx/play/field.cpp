// SPDX-License-Identifier: GPL-3.0-or-later
// The playing field: its row of lanes and borders, and the grid lines that
// scroll down it.
#include "play/play_screen.h"

#include "common/rounding.h"
#include "platform/screen.h"
#include "play/run_state.h"

uint8_t fieldRow[kFieldRowBytes];

namespace {

constexpr int kGridSpacingRows = 20;
constexpr int kGridLineX = 76;
constexpr int kGridLineBytes = 149;
constexpr uint8_t kGridColour = 8;
constexpr uint8_t kLaneLineColour = 22;
constexpr int kLaneCount = 6;
constexpr int kLaneWidth = 25;

int firstGridRow() { return static_cast<int>(roundHalfEven(run.gridOffset)); }

void restoreFieldRow(int y) { putPixelRun(320 * y + kFieldLeftX, fieldRow, kFieldRowBytes); }

}  // namespace

void buildFieldRow() {
    static constexpr uint8_t kLeftBorder[] = {26, 30, 25};
    static constexpr uint8_t kRightBorder[] = {26, 30, 25, 21};
    int i = 0;
    for (uint8_t b : kLeftBorder) fieldRow[i++] = b;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        fieldRow[i++] = kLaneLineColour;
        for (int k = 1; k < kLaneWidth; ++k) fieldRow[i++] = 0;
    }
    for (uint8_t b : kRightBorder) fieldRow[i++] = b;
}

void drawFieldRows() {
    for (int y = 0; y < 200; ++y) restoreFieldRow(y);
}

void drawGridLines() {
    for (int y = firstGridRow(); y <= 199; y += kGridSpacingRows) {
        fillPixelRun(320 * y + kGridLineX, kGridColour, kGridLineBytes);
    }
}

void scrollGrid() {
    // Rewriting whole field rows also mends whatever sprites, stars and
    // prompts left on them.
    for (int y = firstGridRow(); y <= 199; y += kGridSpacingRows) restoreFieldRow(y);
    run.gridOffset = run.gridOffset + run.gridSpeed;
    if (run.gridOffset >= 20.0f) run.gridOffset = 0.0f;
    drawGridLines();
}
