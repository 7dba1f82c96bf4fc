// SPDX-License-Identifier: GPL-3.0-or-later
// The games' icon as pixels, for the window icon: the same picture as the
// installed 64x64 icon. The array is made at build time by make_icon; link
// the library korvalinx_icon_pixels to get it.
#pragma once

#include <cstdint>

namespace icon {

inline constexpr int kIconSide = 64;

// kIconSide rows of kIconSide pixels, top row first; each pixel is four bytes
// in the order red, green, blue, alpha (straight, not premultiplied), which is
// SDL_PIXELFORMAT_RGBA32 whatever the byte order of the machine.
extern const uint8_t kIconRgba[kIconSide * kIconSide * 4];

}  // namespace icon
