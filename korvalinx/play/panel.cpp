// SPDX-License-Identifier: GPL-3.0-or-later
// The play screen apart from field and digits: title, labels, clock and the
// frame of the energy gauge.
#include "play/play_screen.h"

#include "platform/screen.h"

#include <cstdio>

namespace {

constexpr uint8_t kLabelColour = 26;
constexpr uint8_t kClockColour = 29;
constexpr uint8_t kGaugeFrameColour = 30;
constexpr uint8_t kTitleColour = 2;
constexpr int16_t kClockRow = 15;
constexpr int16_t kMinutesEndColumn = 31;
constexpr int16_t kSecondsColumn = 33;

void drawGaugeFrame() {
    for (int y = 99; y <= 181; ++y) fillPixelRun(320 * y + 295, kGaugeFrameColour, 9);
}

// The title's letters get a rainbow running along the diagonals.
void colourTitle() {
    for (int x = 8; x <= 46; ++x) {
        for (int y = 16; y <= 38; ++y) {
            int32_t offset = 320 * y + x;
            if (getPixel(offset) == kTitleColour) putPixel(offset, static_cast<uint8_t>(44 + (x + y) / 2));
        }
    }
}

void drawTitle() {
    selectFont(2);
    writeText(1, 1, kTitleColour, "Korva");
    writeText(2, 2, kTitleColour, "Linx");
    selectFont(1);
    colourTitle();
}

}  // namespace

void drawPlayScreen() {
    buildFieldRow();
    writeText(23, 37, kLabelColour, "E");
    drawGaugeFrame();
    drawEnergyGauge();
    drawTitle();
    writeText(2, 32, kLabelColour, "Level");
    showLevel(1);
    writeText(13, 31, kLabelColour, "Zeit");
    writeText(kClockRow, 31, kClockColour, "0:00");
    drawFieldRows();
    drawGridLines();
}

void showSeconds(int16_t seconds) {
    char text[8];
    std::snprintf(text, sizeof text, "%2d", static_cast<int>(seconds));
    writeText(kClockRow, kSecondsColumn, kClockColour, text);
    if (seconds < 10) writeText(kClockRow, kSecondsColumn, kClockColour, "0");
}

void showMinutes(int16_t minutes) {
    // Two columns hold the minutes up to 99; longer runs grow to the left so
    // that the minutes always end next to the colon.
    char text[8];
    int length = std::snprintf(text, sizeof text, "%2d", static_cast<int>(minutes));
    writeText(kClockRow, static_cast<int16_t>(kMinutesEndColumn + 1 - length), kClockColour, text);
}
