// The 320x200 16-colour graphics screen of the classic game and its drawing
// primitives. Pixels outside the screen are skipped.
#pragma once

#include <cstdint>

namespace classic {

inline constexpr double kDefaultAspect = 5.0 / 6.0;

void setEgaMode();      // switch to the 16-colour screen, cleared to 0
void clearEgaScreen();
void point(int16_t x, int16_t y, int16_t colour);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void filledBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// Ellipse outline: horizontal radius r, vertical radius round-half-even(r*aspect).
void circle(int16_t x, int16_t y, int16_t r, int16_t colour, double aspect = kDefaultAspect);
void fill(int16_t x, int16_t y, int16_t colour, int16_t border);

// 8x8 text in 40x25 cells counted from 1, in the current graphics text colour.
void setGraphicsTextColour(int16_t colour);
int16_t graphicsTextColour();
void writeGraphicsText(int16_t row, int16_t column, const char* text);
void setGraphicsCursor(int16_t row, int16_t column);

}  // namespace classic
