#include "classic/text_screen.h"

namespace classic {

void setTextMode() {}
void setTextColour(uint8_t, uint8_t) {}
void clearTextScreen() {}
void hideCursor() {}
void writeTextAt(int16_t, int16_t, const char*) {}
void setCellAttribute(int16_t, int16_t, uint8_t) {}

}  // namespace classic
