// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic.h"
#include "classic/ega_screen.h"
#include "common/sound_time.h"

#include <cstdio>

namespace classic {

namespace {

// Draws the panel beside the play field: the level as a large seven-segment figure and the time as
// text. A digit's bit mask selects the boxes to fill. Filling only adds pixels, so an old level
// has to be painted out first, whereas text replaces its whole cell. The level comes from run,
// which must be up to date before showLevel; the clock's values are passed in.
constexpr int16_t kLevelDigitX = 270;
constexpr int16_t kLevelDigitY = 30;
constexpr int16_t kDigitSpacing = 25;
constexpr int16_t kClockRow = 15;

// One bit per segment: A is the top bar, B to F follow clockwise, and G is the middle bar.
enum Segment : uint8_t { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

constexpr uint8_t kDigitSegments[10] = {
    A | B | C | D | E | F,      // 0
    B | C,                      // 1
    A | B | D | E | G,          // 2
    A | B | C | D | G,          // 3
    B | C | F | G,              // 4
    A | C | D | F | G,          // 5
    A | C | D | E | F | G,      // 6
    A | B | C | F,              // 7
    A | B | C | D | E | F | G,  // 8
    A | B | C | D | F | G,      // 9
};

// Corners relative to the digit's top left pixel. A digit is 21 pixels wide, so a spacing of 25
// leaves 4 between two.
struct SegmentBox {
    Segment segment;
    int16_t x1, y1, x2, y2;
};

// In drawing order.
constexpr SegmentBox kSegmentBoxes[7] = {
    {B, 18, 0, 20, 16},
    {C, 18, 14, 20, 30},
    {F, 0, 0, 2, 16},
    {E, 0, 14, 2, 30},
    {A, 0, 0, 20, 2},
    {D, 0, 28, 20, 30},
    {G, 3, 14, 17, 16},
};

// The digit indexes the table unchecked and must be 0 to 9.
void drawSegmentDigit(int16_t x, int16_t y, int16_t colour, int digit) {
    for (const SegmentBox& box : kSegmentBoxes) {
        if ((kDigitSegments[digit] & box.segment) == 0) continue;
        filledBox(static_cast<int16_t>(x + box.x1), static_cast<int16_t>(y + box.y1),
                  static_cast<int16_t>(x + box.x2), static_cast<int16_t>(y + box.y2), colour);
    }
}

void writeTwoCharacterField(int16_t column, int16_t value) {
    char field[8];
    std::snprintf(field, sizeof field, "%2d", value);
    writeGraphicsText(kClockRow, column, field);
}

}  // namespace

void drawSegmentNumber(int16_t x, int16_t y, int16_t colour, int16_t n) {
    char digits[8];
    // The digits without sign: a negative n is never passed, and its digits
    // are all it could sensibly show.
    int magnitude = n < 0 ? -static_cast<int>(n) : n;
    // The magnitude is at most 32768, so five digits and the end mark fit.
    std::snprintf(digits, sizeof digits, "%d", magnitude);
    int digitX = x;
    for (const char* p = digits; *p != '\0'; ++p) {
        drawSegmentDigit(static_cast<int16_t>(digitX), y, colour, *p - '0');
        digitX += kDigitSpacing;
    }
}

void showLevel() {
    // An 8 has all seven segments, so in colour 0 it wipes any single digit. This covers the
    // levels, which stop at 9.
    drawSegmentNumber(kLevelDigitX, kLevelDigitY, 0, 8);
    drawSegmentNumber(kLevelDigitX, kLevelDigitY, 3, run.level);
    playTone(500, 0.2);
    playTone(1000, 0.1);
}

void showClock(int16_t minutes, int16_t seconds) {
    writeTwoCharacterField(33, minutes);
    writeTwoCharacterField(36, seconds);
    // The field pads with a blank, so 5 seconds first give " 5" and the 0 makes it "05". Column 35
    // is left alone: it holds the colon written by startRun.
    if (seconds < 10) writeGraphicsText(kClockRow, 36, "0");
}

void drawPanelLabels() {
    setGraphicsTextColour(7);
    writeGraphicsText(3, 34, "Level");
    writeGraphicsText(13, 34, "Zeit");
}

}  // namespace classic
