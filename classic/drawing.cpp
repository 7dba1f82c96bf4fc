/*
 * Gives the grid offset its before-a-run value; the drawing operations here do nothing.
 */
#include "classic/classic.h"

namespace classic {

int16_t gridOffset = 200;

void scatterStars() {}
void drawGrid() {}
void drawSegmentNumber(int16_t, int16_t, int16_t, int16_t) {}
void showLevel() {}
void showClock(int16_t, int16_t) {}
void drawPanelLabels() {}

}  // namespace classic
