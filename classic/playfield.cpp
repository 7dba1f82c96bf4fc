// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic.h"
#include "classic/ega_screen.h"
#include "common/random.h"
#include "common/rounding.h"

namespace classic {

// Below the screen until a run's first drawGrid, which then starts at 0.
int16_t gridOffset = 200;

namespace {

constexpr int kGridLeft = 80;
constexpr int kGridRight = 240;
constexpr int kGridSpacing = 20;
constexpr int kLastRow = 199;
constexpr int16_t kGridColour = 8;

// A random coordinate or colour: the nearest integer, halves to even.
int16_t randomScaled(double scale, double shift) { return roundToInt16(scale * randomUniform() + shift); }

// Stops one column short of either side, so erasing leaves the outer lines at 80 and 240 whole.
// While gridOffset is 200 the loop draws nothing.
void drawHorizontalGridLines(int16_t colour) {
    for (int y = gridOffset; y <= kLastRow; y += kGridSpacing) {
        line(kGridLeft + 1, static_cast<int16_t>(y), kGridRight - 1, static_cast<int16_t>(y), colour);
    }
}

}  // namespace

void scatterStars() {
    for (int i = 0; i < 100; ++i) {
        // x and y are drawn in separate statements because C++ leaves the order of evaluating
        // arguments open; this fixes which random number goes where.
        int16_t x = randomScaled(320, 0);
        int16_t y = randomScaled(200, 0);
        point(x, y, 8);
        int16_t patchX = randomScaled(80, 0);
        int16_t patchY = randomScaled(30, 120);
        // The sum lies between 7 and 8, so rounding picks one of these two colours.
        point(patchX, patchY, randomScaled(1, 7));
    }
    for (int i = 0; i < 100; ++i) {
        int16_t x = randomScaled(320, 0);
        int16_t y = randomScaled(200, 0);
        point(x, y, 7);
        int16_t patchX = randomScaled(80, 240);
        int16_t patchY = randomScaled(30, 140);
        point(patchX, patchY, randomScaled(1, 7));
    }
    for (int i = 0; i < 70; ++i) {
        int16_t leftX = randomScaled(80, 0);
        int16_t leftY = randomScaled(200, 0);
        point(leftX, leftY, 15);
        int16_t rightX = randomScaled(80, 240);
        int16_t rightY = randomScaled(200, 0);
        point(rightX, rightY, 15);
    }
}

void drawGrid() {
    // Erases at the old offset, so it must run before gridOffset moves.
    drawHorizontalGridLines(0);
    int next = gridOffset + run.level;
    // Restarts at 0 without carrying the remainder: at level 3, offset 18 gives 21 and so 0, not
    // 1.
    gridOffset = next > 19 ? 0 : static_cast<int16_t>(next);
    drawHorizontalGridLines(kGridColour);
    // Erasing blackens the crossings on the inner vertical lines, so the verticals are redrawn on
    // each call.
    for (int x = kGridLeft; x <= kGridRight; x += kGridSpacing) {
        line(static_cast<int16_t>(x), 0, static_cast<int16_t>(x), kLastRow, kGridColour);
    }
}

}  // namespace classic
