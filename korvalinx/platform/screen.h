// SPDX-License-Identifier: GPL-3.0-or-later
// The 320x200 256-colour screen of korvalinx: frame-buffer primitives, text in
// the ROM fonts, the palette, shared drawings, the keyboard and the mouse test.
#pragma once

#include "common/keystroke.h"
#include "host/host.h"

#include <cstdint>

// ---- Frame buffer: pixel (x, y) at offset 320*y + x. Nothing outside
// 0..63999 is ever written; parts of a run beyond the end are dropped.
inline constexpr int32_t kFrameBufferBytes = 64000;

void putPixelRun(int32_t offset, const uint8_t* bytes, int32_t count);
void fillPixelRun(int32_t offset, uint8_t colour, int32_t count);

// The single pixels are inline: the stars and sprites go through them for
// every pixel of every step. Each write marks what it changes (host.h).
inline uint8_t getPixel(int32_t offset) {
    if (offset < 0 || offset >= kFrameBufferBytes) return 0;
    return host::vgaMemory()[offset];
}

inline void putPixel(int32_t offset, uint8_t colour) {
    if (offset < 0 || offset >= kFrameBufferBytes) return;
    host::storeVga(offset, colour);
}

// Low byte = left pixel. A pair that reaches past either end of the frame
// buffer reads 0 and writes nothing there.
inline uint16_t getPixelPair(int32_t offset) {
    if (offset >= 0 && offset < kFrameBufferBytes - 1) {
        const uint8_t* at = host::vgaMemory() + offset;
        return static_cast<uint16_t>(at[0] | at[1] << 8);
    }
    return static_cast<uint16_t>(getPixel(offset) | (getPixel(offset + 1) << 8));
}

inline void putPixelPair(int32_t offset, uint16_t pair) {
    putPixel(offset, static_cast<uint8_t>(pair & 0xFF));
    putPixel(offset + 1, static_cast<uint8_t>(pair >> 8));
}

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
