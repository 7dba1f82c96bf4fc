// SPDX-License-Identifier: GPL-3.0-or-later
// An indexed PNG made without a compression library: the image data goes
// into stored (uncompressed) deflate blocks, which every PNG reader takes,
// with the CRC-32 and Adler-32 sums computed here. The browser build writes
// its shots with it; the desktop build uses libpng.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The file's bytes: 8-bit palette PNG (colour type 3, no interlacing) of
// width x height indices; palette holds paletteEntries RGB triples.
std::string encodeIndexedPng(int width, int height, const uint8_t* pixels, const uint8_t* palette,
                             int paletteEntries);

uint32_t crc32Of(const uint8_t* bytes, size_t length, uint32_t crc = 0);
uint32_t adler32Of(const uint8_t* bytes, size_t length);

}  // namespace host
