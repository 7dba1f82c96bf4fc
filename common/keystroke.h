// SPDX-License-Identifier: GPL-3.0-or-later
// A keystroke as the games read it: empty (nothing waiting), one byte (an
// ordinary key, its code page 437 code) or the byte 0 and a scan code (an
// extended key).
#pragma once

#include <cstdint>

struct Keystroke {
    uint8_t length = 0;
    uint8_t bytes[2] = {0, 0};

    bool empty() const { return length == 0; }
    bool isChar(uint8_t code) const { return length == 1 && bytes[0] == code; }
    bool isExtended(uint8_t scan) const { return length == 2 && bytes[1] == scan; }
};

// Takes the next keystroke from the keyboard buffer without waiting.
Keystroke pollKeystroke();

// Waits (sleeping) until a key is pressed and takes its keystroke.
Keystroke waitKeystroke();

// Empties the keyboard buffer.
void discardKeystrokes();

// Letters a..z become A..Z; everything else stays as it is.
Keystroke foldToCapitals(Keystroke key);

// Scan codes of the extended keys the games use.
namespace scan {
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
}  // namespace scan

namespace keycode {
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kBlank = 32;
}  // namespace keycode
