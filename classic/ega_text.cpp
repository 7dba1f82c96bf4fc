// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/ega_screen.h"

#include "host/host.h"

#include <algorithm>

namespace classic {

namespace {

// Draws text into the graphics screen from 8x8 ROM glyphs, with a colour and a cursor shared by
// the functions here. A string is written from the cursor on, cell by cell, and the cursor then
// moves by the string's length. Setting the cursor checks nothing; cells outside the grid are
// skipped when drawn.
int16_t textColour = 15;
int16_t cursorRow = 1;
int16_t cursorColumn = 1;

void advanceCursor(int characters) {
    int column = cursorColumn + characters;
    // Held at the int16_t maximum, as a very long text would otherwise wrap the column to a
    // negative one.
    cursorColumn = static_cast<int16_t>(std::min(column, 32767));
}

}  // namespace

void setGraphicsTextColour(int16_t colour) { textColour = static_cast<int16_t>(colour & 0x0F); }

int16_t graphicsTextColour() { return textColour; }

void writeGraphicsChar(int16_t row, int16_t column, uint8_t code) {
    if (row < 1 || row > kGraphicsTextRows || column < 1 || column > kGraphicsTextColumns) return;
    const uint8_t* glyph = host::romGlyph(8, code);
    const uint8_t colour = static_cast<uint8_t>(textColour);
    const int left = 8 * (column - 1);
    const int top = 8 * (row - 1);
    for (int py = 0; py < 8; ++py) {
        uint8_t pixels[8];
        // The top bit is the leftmost pixel.
        for (int px = 0; px < 8; ++px) pixels[px] = (glyph[py] & (0x80 >> px)) != 0 ? colour : 0;
        host::storeEgaRun(host::kScreenWidth * (top + py) + left, pixels, 8);
    }
}

void writeGraphicsText(int16_t row, int16_t column, const char* text) {
    setGraphicsCursor(row, column);
    writeGraphicsTextAtCursor(text);
}

void writeGraphicsTextAtCursor(const char* text) {
    int characters = 0;
    for (const char* p = text; *p != '\0'; ++p, ++characters) {
        int column = cursorColumn + characters;
        // Text past column 40 does not wrap but still counts: 5 characters from column 38 draw 3
        // and leave the cursor at 43.
        if (column > kGraphicsTextColumns) continue;
        writeGraphicsChar(cursorRow, static_cast<int16_t>(column), static_cast<uint8_t>(*p));
    }
    advanceCursor(characters);
}

void setGraphicsCursor(int16_t row, int16_t column) {
    cursorRow = row;
    cursorColumn = column;
}

int16_t graphicsCursorColumn() { return cursorColumn; }

}  // namespace classic
