// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 as 64 lower-case hex digits: the key of a recording.
#pragma once

#include "host/recording/sha256.h"

#include <string>
#include <string_view>

namespace server {

inline std::string sha256Hex(std::string_view bytes) { return host::hexOf(host::sha256Of(bytes)); }

}  // namespace server
