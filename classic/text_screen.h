// SPDX-License-Identifier: GPL-3.0-or-later
// The 80x25 colour text screen of the classic game. Rows and columns count
// from 1; an attribute has the foreground in bits 0-3, the background in 4-6.
// Cells outside the screen are skipped.
#pragma once

#include <cstdint>

namespace classic {

void setTextMode();                                   // 80 columns, cleared, cursor hidden
void setTextColour(uint8_t foreground, uint8_t background);
void clearTextScreen();                               // blanks in the current colour
void hideCursor();
void writeTextAt(int16_t row, int16_t column, const char* text);  // current colour
void setCellAttribute(int16_t row, int16_t column, uint8_t attribute);  // character kept

}  // namespace classic
