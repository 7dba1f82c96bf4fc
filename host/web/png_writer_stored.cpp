// SPDX-License-Identifier: GPL-3.0-or-later
// Shots in the browser build, which has no libpng: the own stored-block
// encoder, written in one go.
#include "host/pictures/png_writer.h"

#include "host/files/output_file.h"
#include "host/pictures/stored_png.h"

namespace host {

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     const uint8_t* palette, int paletteEntries, std::string& error) {
    return writeOutputFile(path, encodeIndexedPng(width, height, pixels, palette, paletteEntries), error);
}

}  // namespace host
