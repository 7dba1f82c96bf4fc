// SPDX-License-Identifier: GPL-3.0-or-later
// How a key event of the browser becomes what the PC's BIOS reports. The
// browser names the key twice: `key` is what the layout makes of it (a
// character, or a name such as "ArrowUp"), `code` the physical key. Text
// comes from `key`, so that any layout types its own letters; the keys that
// type nothing come by their names, which no layout changes (and the keypad
// with NumLock off is named by what it is printed with, as on the PC).
#pragma once

#include "host/host.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct BrowserKey {
    std::string_view key;
    std::string_view code;
    int location = 0;  // 1 left, 2 right, 3 keypad
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// kLeftShiftHeld or kRightShiftHeld for a SHIFT key, else 0.
uint8_t shiftBitOf(const BrowserKey& key);

// The keystrokes a key press gives the game: one character as typed (in code
// page 437), or the keystroke of a named key. Nothing for modifiers, keys
// with Ctrl or the system key, characters code page 437 lacks, and the keys
// the browser keeps (F11 fullscreen, F12 its tools).
std::vector<BiosKey> keystrokesForBrowserKey(const BrowserKey& key);

// Alt+Enter switches fullscreen, as in the desktop window.
bool isFullscreenKey(const BrowserKey& key);

}  // namespace host
