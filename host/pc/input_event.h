// SPDX-License-Identifier: GPL-3.0-or-later
// Input as it reaches the machine: a keystroke into the BIOS buffer, a SHIFT
// key held or released, a new reading of the mouse driver or of the stick.
// Scripted runs and real windows deliver their input in this one form, so
// that what a window took in can be written down as a script and played
// again.
#pragma once

#include "host/host.h"

#include <cstdint>

namespace host {

enum class InputKind : uint8_t { Key, Hold, Release, Mouse, Joystick };

struct InputEvent {
    InputKind kind = InputKind::Key;
    BiosKey key{};         // Key
    uint8_t shiftBit = 0;  // Hold, Release: kLeftShiftHeld or kRightShiftHeld
    int16_t value = 0;     // Mouse: 0..639; Joystick: the stick's reading
};

// Puts the input into the machine state (a keystroke that finds the buffer
// full is dropped, as the PC drops it).
void applyInput(const InputEvent& input);

}  // namespace host
