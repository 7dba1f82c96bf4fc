// SPDX-License-Identifier: GPL-3.0-or-later
// The 320x200 16-colour graphics screen of the classic game and its drawing
// primitives. Pixels outside the screen are skipped.
#pragma once

#include <cstdint>

namespace classic {

inline constexpr double kDefaultAspect = 5.0 / 6.0;
inline constexpr int16_t kGraphicsTextRows = 25;
inline constexpr int16_t kGraphicsTextColumns = 40;

// Switches to the 16-colour screen, cleared to 0; the text colour becomes 15
// and the text cursor goes to row 1, column 1.
void setEgaMode();
void clearEgaScreen();  // all pixels 0; text cursor to row 1, column 1
uint8_t pixelAt(int16_t x, int16_t y);  // 0 outside the screen
void point(int16_t x, int16_t y, int16_t colour);
// Straight line, both end points included.
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// Outline of the rectangle with these opposite corners.
void box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// The whole rectangle, corners included.
void filledBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// Ellipse outline centred at (x, y). With aspect <= 1 the horizontal radius is r
// and the vertical one round-half-even(r * aspect); with aspect > 1 the
// vertical radius is r and the horizontal one round-half-even(r / aspect).
void circle(int16_t x, int16_t y, int16_t r, int16_t colour, double aspect = kDefaultAspect);
// Flood fill from (x, y) with colour, over every pixel reachable through
// horizontal and vertical neighbours that is not of the border colour.
void fill(int16_t x, int16_t y, int16_t colour, int16_t border);

// 8x8 text in 40x25 cells counted from 1: each character's glyph in the
// current text colour, the rest of its cell 0. Characters that fall outside
// the screen are skipped.
void setGraphicsTextColour(int16_t colour);
int16_t graphicsTextColour();
void writeGraphicsChar(int16_t row, int16_t column, uint8_t code);
// Writes text from (row, column) on; the cursor ends just after it.
void writeGraphicsText(int16_t row, int16_t column, const char* text);
// Writes text at the cursor and moves the cursor on by its length.
void writeGraphicsTextAtCursor(const char* text);
void setGraphicsCursor(int16_t row, int16_t column);
int16_t graphicsCursorColumn();

}  // namespace classic
