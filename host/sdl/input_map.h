// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's keys and pad buttons become the keystrokes the PC's BIOS
// reports (text, the mouse and the stick are read as in host/pc/device_input.h).
#pragma once

#include "host/pc/device_input.h"
#include "host/host.h"

#include <SDL.h>

#include <optional>

namespace host {

// The keystroke of a key that types no text: Enter, Esc, Tab, Backspace and
// the extended keys (0 and the BIOS scan code). With NumLock off the keypad
// gives the extended keys printed on it; with NumLock on its digits come as
// text. Everything else (letters, Space, modifiers) gives nothing here.
std::optional<BiosKey> keystrokeForKey(SDL_Scancode scancode, bool numLock);

// The keystroke a pad's button gives: A or Start Enter, B or Back Esc,
// X Space, the D-pad's up and down the arrow keys; the other buttons none.
std::optional<BiosKey> keystrokeForPadButton(SDL_GameControllerButton button);

// The same for a joystick that SDL knows no pad layout for: its first three
// buttons.
std::optional<BiosKey> keystrokeForJoystickButton(int button);

}  // namespace host
