// SPDX-License-Identifier: GPL-3.0-or-later
// The play screen: the field with its lanes and scrolling grid, the title,
// the level display, the clock and the frame of the energy gauge.
#pragma once

#include <cstdint>

inline constexpr int kFieldRowBytes = 157;
inline constexpr int kFieldLeftX = 72;

// One pixel row of the playing field, x 72..228.
extern uint8_t fieldRow[kFieldRowBytes];

void buildFieldRow();
// Every field row, then the grid lines at the current grid offset.
void drawFieldRows();
void drawGridLines();
void drawPlayScreen();
void scrollGrid();
void showSeconds(int16_t seconds);
void showMinutes(int16_t minutes);
void showLevel(int16_t level);
// The last decimal digit of value as seven segments in the box
// x..x+width-1, y..y+height-1; unlit segments are left untouched.
void drawDigit(int16_t x, int16_t y, int16_t height, int16_t width, int16_t colour, int16_t value);
