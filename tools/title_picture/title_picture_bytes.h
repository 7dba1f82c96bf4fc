// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx's title picture as the build makes it (korvalin.ttl), carried
// in the program. The array is made at build time by make_title_picture;
// link the library korvalinx_title_bytes to get it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace title {

extern const size_t kTitlePictureSize;
extern const uint8_t kTitlePictureBytes[];

}  // namespace title
