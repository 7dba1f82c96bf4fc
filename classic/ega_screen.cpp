#include "classic/ega_screen.h"

namespace classic {

void setEgaMode() {}
void clearEgaScreen() {}
void point(int16_t, int16_t, int16_t) {}
void line(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void box(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void filledBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void circle(int16_t, int16_t, int16_t, int16_t, double) {}
void fill(int16_t, int16_t, int16_t, int16_t) {}
void setGraphicsTextColour(int16_t) {}
int16_t graphicsTextColour() { return 7; }
void writeGraphicsText(int16_t, int16_t, const char*) {}
void setGraphicsCursor(int16_t, int16_t) {}

}  // namespace classic
