// SPDX-License-Identifier: GPL-3.0-or-later
// One line typed at the keyboard and echoed on the graphics screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace classic {

// Echoes typed characters in the current text colour from (row, column) on,
// running on into the next rows. Backspace or Left takes back the last
// character, Esc all of them; Enter ends the line and moves the cursor to the
// start of the next row. Past maxLength characters further ones are ignored,
// as are control characters (they would break the line-based file).
std::string readLineWithEcho(int16_t row, int16_t column, size_t maxLength);

}  // namespace classic
