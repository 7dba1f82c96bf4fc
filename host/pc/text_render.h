// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the 80x25 text screen in the 8x16 ROM font as 640x400 colour numbers
// 0..15: glyph pixels in the foreground colour, the rest in the background.
#pragma once

#include <cstdint>

namespace host {

inline constexpr int kTextPixelWidth = 640;
inline constexpr int kTextPixelHeight = 400;

void renderTextScreen(const uint8_t* textMemory, uint8_t* pixels);

}  // namespace host
