// SPDX-License-Identifier: GPL-3.0-or-later
// The display services of the 256-colour screen: mode, text in the ROM
// fonts, palette, and the drawings several screens share.
#include "platform/screen.h"

#include "host/host.h"
#include "play/run_state.h"
#include "stars/stars.h"

#include <cstring>

namespace {
// Cell height shared by selectFont and writeTextBytes. It also sets the row spacing: row 2 starts
// at y = 16 in the 8-pixel font but at y = 28 in the 14-pixel one, so a caller that picks another
// font has to select font 1 again before using 8-pixel rows.
int16_t currentFontHeight = 8;
}

void setGraphicsMode() {
    host::setVideoMode(host::VideoMode::Vga256);
    currentFontHeight = 8;
}

void selectFont(uint8_t n) {
    currentFontHeight = n == 1 ? 8 : n == 2 ? 14 : 16;
}

void writeTextBytes(int16_t row, int16_t column, int16_t colour, const uint8_t* text, int32_t length) {
    const int32_t height = currentFontHeight;
    for (int32_t k = 0; k < length; ++k) {
        const int32_t left = 8 * (int32_t{column} + k);
        const int32_t top = height * int32_t{row};
        // A cell that does not fit across the screen is dropped whole: column 39 starts at 312 and
        // is drawn, column 40 is skipped. Rows are clipped singly below.
        if (left < 0 || left + 8 > host::kScreenWidth) continue;
        const uint8_t* glyph = host::romGlyph(height, text[k]);
        for (int32_t y = 0; y < height; ++y) {
            int32_t screenY = top + y;
            if (screenY < 0 || screenY >= host::kScreenHeight) continue;
            uint8_t pixels[8];
            // Bit 7 is the leftmost pixel. Clear bits store 0, so text replaces what was under it
            // and colour 0 blanks a cell.
            for (int x = 0; x < 8; ++x) pixels[x] = (glyph[y] & (0x80 >> x)) ? static_cast<uint8_t>(colour) : 0;
            host::storeVgaRun(screenY * host::kScreenWidth + left, pixels, 8);
        }
    }
}

void writeText(int16_t row, int16_t column, int16_t colour, const char* text) {
    writeTextBytes(row, column, colour, reinterpret_cast<const uint8_t*>(text),
                   static_cast<int32_t>(std::strlen(text)));
}

// The BIOS call and the DAC ports reach the same palette register.
void setPaletteEntryBios(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    host::setDacEntry(index, red, green, blue);
}

void setPaletteEntryPorts(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    host::setDacEntry(index, red, green, blue);
}

void clearScreen() {
    for (int32_t part = 0; part < 20; ++part) fillPixelRun(part * 3200, 0, 3200);
    stepStars(1, 1);
}

void drawHeadingRule() { fillPixelRun(9600, 125, 320); }

void drawEnergyGauge() {
    // Eight rows per unit, counted up from row 180: energy 3 gives 24 and green rows 180..156. The
    // rows above are painted 0, which wipes the green of a higher earlier reading.
    const int32_t greenRows = 8 * int32_t{run.ballEnergy};
    for (int32_t i = 0; i <= 80; ++i) {
        fillPixelRun(320 * (180 - i) + 296, i <= greenRows ? 2 : 0, 7);
    }
}

void quitProgram() {
    host::setVideoMode(host::VideoMode::Text80x25);
    host::endProgram(0);
}
