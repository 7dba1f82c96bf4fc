// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/input_event.h"

#include "host/pc/machine.h"

namespace host {

// Folds one input event into the machine record: a key joins the buffer, Hold and Release change
// only the bits in shiftBit, so the other SHIFT key keeps its state, and a reading replaces the
// last.
void applyInput(const InputEvent& input) {
    Machine& m = machine();
    switch (input.kind) {
    case InputKind::Key:
        m.keys.push(input.key);
        break;
    case InputKind::Hold:
        m.shiftFlags = static_cast<uint8_t>(m.shiftFlags | input.shiftBit);
        break;
    case InputKind::Release:
        m.shiftFlags = static_cast<uint8_t>(m.shiftFlags & ~input.shiftBit);
        break;
    case InputKind::Mouse:
        m.mouseX = input.value;
        break;
    case InputKind::Joystick:
        m.joystickX = input.value;
        break;
    }
}

}  // namespace host
