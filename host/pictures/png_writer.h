// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes an 8-bit palette PNG (colour type 3, no interlacing). palette holds
// paletteEntries RGB triples of 8-bit values. Returns false with a reason in
// error when the file cannot be written. The file is written as an output
// (host/files/output_file.h): in place only when whole.
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     const uint8_t* palette, int paletteEntries, std::string& error);

}  // namespace host
