// How the window's input becomes what the PC's BIOS, mouse driver and game
// port report: keystrokes, the mouse's horizontal position, the stick reading.
#pragma once

#include "host/host.h"

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

namespace host {

// The keystroke of a key that types no text: Enter, Esc, Tab, Backspace and
// the extended keys (0 and the BIOS scan code). With NumLock off the keypad
// gives the extended keys printed on it; with NumLock on its digits come as
// text. Everything else (letters, Space, modifiers) gives nothing here.
std::optional<BiosKey> keystrokeForKey(SDL_Scancode scancode, bool numLock);

// Keystrokes for a piece of text input (UTF-8): one per character that code
// page 437 has; control characters and characters it lacks are dropped, and
// so is broken UTF-8.
std::vector<BiosKey> keystrokesForText(std::string_view utf8);

// The mouse driver's position 0..639 for a pointer at x (output pixels) over a
// picture that starts at pictureX and is pictureWidth wide; outside the
// picture the nearer end.
int16_t mouseXForPointer(int x, int pictureX, int pictureWidth);

// A stick's horizontal axis (-32768..32767) as the game port reads it:
// 0 full left, 64 at rest, 128 full right.
int16_t joystickReading(int16_t axis);

}  // namespace host
