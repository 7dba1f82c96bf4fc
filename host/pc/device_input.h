// SPDX-License-Identifier: GPL-3.0-or-later
// What every interactive back end turns its input into: text as keystrokes
// of code page 437, the mouse's motion as the mouse driver's position, a
// stick's axis or a pad as the game port's reading.
#pragma once

#include "host/host.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

// Keystrokes for a piece of text input (UTF-8): one per character that code
// page 437 has; control characters and characters it lacks are dropped, and
// so is broken UTF-8.
std::vector<BiosKey> keystrokesForText(std::string_view utf8);

// The mouse driver's horizontal position as the PC's driver keeps it: 320
// after a reset, moved by the mouse's own motion (not set by where the
// pointer is), held within its horizontal range, 0..639 unless set. Moving
// the mouse across the width of the picture moves the position across
// 0..639; what is left of a step that is not a whole unit is kept for the
// next one.
class MouseDriver {
public:
    int16_t position() const { return position_; }
    // The mouse moved by dx (window points) over a picture pictureWidth
    // points wide. Returns the new position.
    int16_t moved(int dx, int pictureWidth);
    // The horizontal range, as a driver's own call sets it (least..most
    // within 0..639; most below least is taken as least). The position is
    // brought into it. Returns the new position.
    int16_t setRange(int16_t least, int16_t most);

private:
    int16_t position_ = 320;
    int16_t least_ = 0;
    int16_t most_ = 639;
    int64_t remainder_ = 0;  // in 1/pictureWidth of a unit
    int remainderWidth_ = 0;
};

// A stick's horizontal axis (-32768..32767) as the game port reads it:
// 0 full left, 64 at rest, 128 full right.
int16_t joystickReading(int16_t axis);

// A pad as the game port reads it: the D-pad when one of its sides is held
// (left 0, right 128; both or neither: the stick), else the left stick.
int16_t padReading(int16_t leftStickX, bool dpadLeft, bool dpadRight);

}  // namespace host
