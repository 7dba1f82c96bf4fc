// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/host.h"
#include "host/pc/rom_font_data.h"

namespace host {

// Glyphs lie in code order, one byte per row, so code 65 at height 14 starts at byte 910.
const uint8_t* romGlyph(int cellHeight, uint8_t code) {
    switch (cellHeight) {
    case 8:
        return kRomFont8x8 + code * 8;
    case 14:
        return kRomFont8x14 + code * 14;
    default:
        return kRomFont8x16 + code * 16;
    }
}

}  // namespace host
