// SPDX-License-Identifier: GPL-3.0-or-later
// The title picture file korvalin.ttl: a 7-byte header (marker FDh, two
// ignored words, the 16-bit image length) and the image's palette indices.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char* kTitleFileName = "korvalin.ttl";
inline constexpr int32_t titlePictureOffset = 2331;  // pixel (91, 7)
inline constexpr int32_t kTitleHeaderBytes = 7;

// Copies the image of a file image into the frame buffer from
// titlePictureOffset on: at most the header's length, at most the bytes the
// file holds, nothing beyond offset 63999. False, and nothing drawn, when the
// bytes are not a title picture.
bool placeTitlePicture(const uint8_t* fileBytes, size_t fileLength);
