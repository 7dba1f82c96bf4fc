// The games' icon as a PNG file, drawn by tools/icon and built into the
// programs so that their windows show it wherever they run from.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kGameIconPng[];
extern const size_t kGameIconPngSize;
