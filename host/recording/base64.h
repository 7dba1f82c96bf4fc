// SPDX-License-Identifier: GPL-3.0-or-later
// Standard base64 (RFC 4648, with padding), in which a recording carries a
// file's bytes on one line.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string base64Of(std::string_view bytes);

// Decodes text that is exactly what base64Of makes of some bytes: the
// standard alphabet, padding to a multiple of four, unused bits zero. False
// for anything else (bytes is then empty).
bool bytesFromBase64(std::string_view text, std::string& bytes);

// How many bytes text of this length decodes to at most.
inline size_t base64DecodedBytesAtMost(size_t textLength) { return textLength / 4 * 3; }

}  // namespace host
