// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/text_render.h"

#include "host/host.h"

namespace host {

// Draws each text cell as 8 by 16 pixels, one colour number per byte. Attribute 0x1E gives
// foreground 14 on background 1; bit 7 is masked off, so 0x9E looks the same. Cell (1, 2) starts
// at pixel row 16, column 16.
void renderTextScreen(const uint8_t* text, uint8_t* pixels) {
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const uint8_t* cell = text + row * kTextColumns * 2 + column * 2;
            uint8_t foreground = cell[1] & 0x0F;
            uint8_t background = (cell[1] >> 4) & 0x07;
            const uint8_t* glyph = romGlyph(16, cell[0]);
            for (int y = 0; y < 16; ++y) {
                uint8_t* out = pixels + (row * 16 + y) * kTextPixelWidth + column * 8;
                for (int x = 0; x < 8; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? foreground : background;
            }
        }
    }
}

}  // namespace host
