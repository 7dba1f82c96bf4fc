// SPDX-License-Identifier: GPL-3.0-or-later
// The falling square of a run, also the marker of the main menu.
#include "common/random.h"
#include "platform/screen.h"
#include "play/run_state.h"
#include "play/sprites.h"

namespace {

constexpr int32_t kSquareWidth = 26;

void eraseSquareRow(int32_t row) {
    if (row < 0 || row > 199) return;
    static const uint8_t black[kSquareWidth] = {};
    putPixelRun(320 * row + square.x, black, kSquareWidth);
}

// One row of the square: `first` bytes of pale, `middle` of medium, the rest
// of full colour, starting `indent` columns right of x.
void drawSquareRow(int32_t row, int32_t indent, int32_t width, int32_t pale, int32_t medium) {
    if (row < 0 || row > 199) return;
    const uint8_t c = static_cast<uint8_t>(square.hue);
    uint8_t bytes[kSquareWidth];
    for (int32_t k = 0; k < width; ++k) {
        bytes[k] = k < pale ? static_cast<uint8_t>(c + 48) : k < pale + medium ? static_cast<uint8_t>(c + 24) : c;
    }
    putPixelRun(320 * row + square.x + indent, bytes, width);
}

}  // namespace

void stepSquare() {
    for (int32_t j = 10; j >= 10 - square.step; --j) eraseSquareRow(int32_t{square.y} - j);
    square.y = static_cast<int16_t>(square.y + square.step);
    if (square.y > 199) {
        for (int32_t row = 191; row <= 199; ++row) eraseSquareRow(row);
        square.x = static_cast<int16_t>(70 + randomBelow(136));
        square.y = 0;
        square.step = run.level;
        square.hue = static_cast<int16_t>(32 + randomBelow(24));
    }
    const int32_t y = square.y;
    drawSquareRow(y - 10, 1, 24, 24, 0);
    drawSquareRow(y - 9, 0, 26, 24, 1);
    drawSquareRow(y - 8, 0, 26, 23, 1);
    for (int32_t row = y - 7; row <= y + 7; ++row) drawSquareRow(row, 0, 26, 3, 20);
    drawSquareRow(y + 8, 0, 26, 2, 1);
    drawSquareRow(y + 9, 0, 26, 1, 1);
    drawSquareRow(y + 10, 1, 24, 0, 0);
}
