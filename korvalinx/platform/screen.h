// The 320x200 256-colour screen of korvalinx: frame-buffer primitives, text in
// the ROM fonts, the palette, shared drawings, the keyboard and the mouse test.
#pragma once

#include "common/keystroke.h"

#include <cstdint>

// ---- Frame buffer: pixel (x, y) at offset 320*y + x. Nothing outside
// 0..63999 is ever written; parts of a run beyond the end are dropped.
inline constexpr int32_t kFrameBufferBytes = 64000;

void putPixelRun(int32_t offset, const uint8_t* bytes, int32_t count);
void fillPixelRun(int32_t offset, uint8_t colour, int32_t count);
uint8_t getPixel(int32_t offset);
void putPixel(int32_t offset, uint8_t colour);
uint16_t getPixelPair(int32_t offset);   // low byte = left pixel
void putPixelPair(int32_t offset, uint16_t pair);

// ---- Display
void setGraphicsMode();
// Draws text (code page 437 bytes) into cells (row, column + k) of the current
// font: glyph pixels in colour, the rest of each cell 0.
void writeText(int16_t row, int16_t column, int16_t colour, const char* text);
void writeTextBytes(int16_t row, int16_t column, int16_t colour, const uint8_t* text, int32_t length);
void selectFont(uint8_t n);  // 1: 8x8, 2: 8x14, anything else: 8x16
void setPaletteEntryBios(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void setPaletteEntryPorts(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void clearScreen();
void drawHeadingRule();
void drawEnergyGauge();
[[noreturn]] void quitProgram();

// ---- Keyboard and mouse test
Keystroke readKey();
void flushKeys();
bool keyWaiting();
uint8_t waitKey();
// Esc, F10, X and Q (as they come: lower-case x and q are not quit keys).
bool isQuitKey(const Keystroke& key);
bool mousePresent();
