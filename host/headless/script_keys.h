// SPDX-License-Identifier: GPL-3.0-or-later
// How a script names a keystroke: Enter, Esc, Up, F10, ... or the character
// itself in UTF-8. One table serves both reading scripts and writing them.
#pragma once

#include "host/host.h"

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The keystroke of a key name or of a single character (UTF-8, which code
// page 437 must have); nothing for anything else.
std::optional<BiosKey> scriptKey(std::string_view word);

// The word that names the keystroke in a script (a key name, or the
// character it types); empty when a script has no word for it.
std::string scriptKeyWord(BiosKey key);

}  // namespace host
