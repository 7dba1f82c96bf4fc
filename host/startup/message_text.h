// SPDX-License-Identifier: GPL-3.0-or-later
// Values from outside (script words, file names) as a one-line message shows
// them: nothing in them can cut the message short, break its line or flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr size_t kMessageValueCharacters = 40;

// Characters of valid UTF-8 as they are; control bytes, DEL and bytes that are
// not UTF-8 as \xHH; characters that show nothing (a byte order mark, zero-width
// and direction marks) as \uHHHH; a backslash as \\. Past maxCharacters
// characters the value is cut and "..." follows.
std::string printableValue(std::string_view value, size_t maxCharacters = kMessageValueCharacters);

}  // namespace host
