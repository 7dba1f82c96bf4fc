// SPDX-License-Identifier: GPL-3.0-or-later
// The palette the VGA BIOS loads with the 256-colour mode.
#include "host/host.h"

#include <array>

namespace host {

namespace {

// Fills three bytes a colour, red, green, blue, each 0..63 as the VGA DAC takes them. One index i
// runs through all the tables, so their order fixes the colour numbers: 16 + 16 + 9 * 24 = 248
// entries, and p{} has zeroed the rest.
std::array<uint8_t, 768> buildDefaultPalette() {
    std::array<uint8_t, 768> p{};
    static const uint8_t ega[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
        {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
    };
    int i = 0;
    for (const auto& colour : ega)
        for (uint8_t v : colour) p[i++] = v;
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (uint8_t g : greys) {
        p[i++] = g;
        p[i++] = g;
        p[i++] = g;
    }
    // Nine blocks of 24 hues; each walks the colour wheel with five levels.
    static const uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // Each number picks one of the block's five levels: hue 10, {4, 2, 0}, in the first block
    // gives 63, 31, 0 as colour 32 + 10 = 42.
    static const uint8_t wheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    // Blocks outside, hues inside: the colour number is 32 + 24 * block + hue.
    for (const auto& block : levels)
        for (const auto& hue : wheel)
            for (uint8_t level : hue) p[i++] = block[level];
    // 248..255 stay black.
    return p;
}

const std::array<uint8_t, 768> kDefaultPalette = buildDefaultPalette();

}  // namespace

// Points at 768 bytes that last until the program ends; callers only read them.
const uint8_t* defaultVgaPalette() { return kDefaultPalette.data(); }

}  // namespace host
