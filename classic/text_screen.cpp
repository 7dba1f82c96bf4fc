// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/text_screen.h"

#include "host/host.h"

namespace classic {

namespace {

// Turns text and colours into two-byte cells, character then attribute, and stores them through
// the host. The current attribute is shared state: setTextColour changes it for later clears and
// writes, while cells already stored keep theirs. setCellAttribute bypasses it and takes its own
// value.
uint8_t currentAttribute = 0x07;

bool onTextScreen(int row, int column) {
    return row >= 1 && row <= host::kTextRows && column >= 1 && column <= host::kTextColumns;
}

// Row 2, column 3 gives 160 + 4 = 164, the cell's character byte.
int cellOffset(int row, int column) {
    return 2 * host::kTextColumns * (row - 1) + 2 * (column - 1);
}

}  // namespace

void setTextMode() {
    host::setVideoMode(host::VideoMode::Text80x25);
    hideCursor();
}

void setTextColour(uint8_t foreground, uint8_t background) {
    currentAttribute = static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}

void clearTextScreen() {
    uint8_t cells[host::kTextBytes];
    for (int offset = 0; offset < host::kTextBytes; offset += 2) {
        cells[offset] = ' ';
        cells[offset + 1] = currentAttribute;
    }
    host::storeTextRun(0, cells, host::kTextBytes);
}

// The host never draws a text cursor, so there is nothing to switch off.
void hideCursor() {}

void writeTextAt(int16_t row, int16_t column, const char* text) {
    int c = column;
    for (const char* p = text; *p != '\0'; ++p, ++c) {
        // Skips instead of stopping, so text that starts left of column 1 still shows its later
        // characters; nothing wraps to the next row.
        if (!onTextScreen(row, c)) continue;
        const uint8_t cell[2] = {static_cast<uint8_t>(*p), currentAttribute};
        host::storeTextRun(cellOffset(row, c), cell, 2);
    }
}

void setCellAttribute(int16_t row, int16_t column, uint8_t attribute) {
    if (!onTextScreen(row, column)) return;
    host::storeTextRun(cellOffset(row, column) + 1, &attribute, 1);
}

}  // namespace classic
