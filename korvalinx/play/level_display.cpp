// SPDX-License-Identifier: GPL-3.0-or-later
// The level in large seven-segment digits on the panel.
#include "play/play_screen.h"

#include "common/sound_time.h"
#include "platform/screen.h"

namespace {

// Draws the run's level as seven-segment figures. showLevel picks position and colours and calls
// drawDigit, which looks up the lit segments in kDigitSegments by these bits and paints each as
// short rows through span and tip. Both take their colour from drawColour, so drawDigit has to set
// it before the first segment.
enum Segment : uint8_t {
    kSegA = 1 << 0,  // top
    kSegB = 1 << 1,  // upper right
    kSegC = 1 << 2,  // lower right
    kSegD = 1 << 3,  // bottom
    kSegE = 1 << 4,  // lower left
    kSegF = 1 << 5,  // upper left
    kSegG = 1 << 6,  // middle
};

constexpr uint8_t kDigitSegments[10] = {
    kSegA | kSegB | kSegC | kSegD | kSegE | kSegF,
    kSegB | kSegC,
    kSegA | kSegB | kSegD | kSegE | kSegG,
    kSegA | kSegB | kSegC | kSegD | kSegG,
    kSegB | kSegC | kSegF | kSegG,
    kSegA | kSegC | kSegD | kSegF | kSegG,
    kSegA | kSegC | kSegD | kSegE | kSegF | kSegG,
    kSegA | kSegB | kSegC,
    kSegA | kSegB | kSegC | kSegD | kSegE | kSegF | kSegG,
    kSegA | kSegB | kSegC | kSegD | kSegF | kSegG,
};

constexpr int16_t kDigitHeight = 30;
constexpr int16_t kDigitWidth = 20;

uint8_t drawColour;

// Columns x0..x1 of row y.
void span(int y, int x0, int x1) {
    if (x1 >= x0) fillPixelRun(320 * y + x0, drawColour, x1 - x0 + 1);
}
void tip(int y, int x) { putPixel(320 * y + x, drawColour); }

void clearBox(int x, int y0, int y1, int width) {
    for (int y = y0; y <= y1; ++y) fillPixelRun(320 * y + x, 0, width);
}

}  // namespace

void drawDigit(int16_t x, int16_t y, int16_t height, int16_t width, int16_t colour, int16_t value) {
    const int h = height;
    const int w = width;
    const int half = h / 2;
    // Keeps the index in 0..9 for any value: 12 gives 2, and -3 gives 7 because % keeps the sign
    // in C++. showLevel relies on this to get the units figure from the whole level.
    const uint8_t lit = kDigitSegments[((value % 10) + 10) % 10];
    drawColour = static_cast<uint8_t>(colour);

    // Segments narrow towards the inside, so neighbours meet at a slant: at width 20 the top one
    // covers x+1..x+18, then x+2..x+17, then x+3..x+16.
    if (lit & kSegA) {
        span(y, x + 1, x + w - 2);
        span(y + 1, x + 2, x + w - 3);
        span(y + 2, x + 3, x + w - 4);
    }
    if (lit & kSegG) {
        span(y + half - 1, x + 3, x + w - 4);
        span(y + half, x + 2, x + w - 3);
        span(y + half + 1, x + 3, x + w - 4);
    }
    if (lit & kSegD) {
        span(y + h - 3, x + 3, x + w - 4);
        span(y + h - 2, x + 2, x + w - 3);
        span(y + h - 1, x + 1, x + w - 2);
    }
    // Side segments leave the centre row free: at height 30 half is 15, so the upper ones cover
    // rows y+1..y+14 and the lower ones y+16..y+28.
    if (lit & kSegF) {
        tip(y + 1, x);
        span(y + 2, x, x + 1);
        for (int row = y + 3; row <= y + half - 2; ++row) span(row, x, x + 2);
        span(y + half - 1, x, x + 1);
    }
    if (lit & kSegB) {
        tip(y + 1, x + w - 1);
        span(y + 2, x + w - 2, x + w - 1);
        for (int row = y + 3; row <= y + half - 2; ++row) span(row, x + w - 3, x + w - 1);
        span(y + half - 1, x + w - 2, x + w - 1);
    }
    if (lit & kSegE) {
        span(y + half + 1, x, x + 1);
        for (int row = y + half + 2; row <= y + h - 4; ++row) span(row, x, x + 2);
        span(y + h - 3, x, x + 1);
        tip(y + h - 2, x);
    }
    if (lit & kSegC) {
        span(y + half + 1, x + w - 2, x + w - 1);
        for (int row = y + half + 2; row <= y + h - 4; ++row) span(row, x + w - 3, x + w - 1);
        span(y + h - 3, x + w - 2, x + w - 1);
        tip(y + h - 2, x + w - 1);
    }
}

void showLevel(int16_t level) {
    // Covers the four shifted copies, which together span columns 263..284 and rows 35..66, so
    // nothing of the previous figure shows through.
    clearBox(263, 35, 69, 24);
    const int16_t outline = static_cast<int16_t>(122 - 2 * level);
    const int16_t face = static_cast<int16_t>(outline - 24);
    // Four shifted copies leave a one-pixel rim around the face.
    drawDigit(265, 36, kDigitHeight, kDigitWidth, outline, level);
    drawDigit(263, 36, kDigitHeight, kDigitWidth, outline, level);
    drawDigit(264, 35, kDigitHeight, kDigitWidth, outline, level);
    drawDigit(264, 37, kDigitHeight, kDigitWidth, outline, level);
    // Has to come last, since it overwrites the middle of the outline copies. Level 1 gives
    // outline 120 and face 96.
    drawDigit(264, 36, kDigitHeight, kDigitWidth, face, level);
    playTone(37, 0.2);
    playTone(3000, 0.2);
    if (level > 9) {
        // From level 20 on the tens figure changes, so its box is cleared
        // first; from 100 on the last two digits are shown.
        if (level >= 20) clearBox(234, 36, 65, 20);
        // Level 123 gives 12, then 2. From 10 to 19 the figure stays 1 and is only repainted in
        // the new face colour.
        drawDigit(234, 36, kDigitHeight, kDigitWidth, face, static_cast<int16_t>(level / 10 % 10));
    }
}
