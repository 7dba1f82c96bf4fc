// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script_feed.h"

#include "host/pc/input_event.h"

namespace host {

// Turns script events into machine input. applyInputUntil walks the events with the cursor next_
// and hands those that are input to apply, which passes them on through applyInput. A shot, cells
// or close event interrupts the walk, so a caller repeats the call with the same limit until it
// gets null.
void ScriptFeed::apply(const ScriptEvent& event) const {
    switch (event.kind) {
    case EventKind::Key:
        applyInput(InputEvent{InputKind::Key, event.key, 0, 0});
        break;
    case EventKind::Type:
        for (char code : script_.text(event))
            applyInput(InputEvent{InputKind::Key, BiosKey{static_cast<uint8_t>(code), 0}, 0, 0});
        break;
    case EventKind::Hold:
        applyInput(InputEvent{InputKind::Hold, {}, event.shiftBit, 0});
        break;
    case EventKind::Release:
        applyInput(InputEvent{InputKind::Release, {}, event.shiftBit, 0});
        break;
    case EventKind::Mouse:
        applyInput(InputEvent{InputKind::Mouse, {}, 0, static_cast<int16_t>(event.value)});
        break;
    case EventKind::Joystick:
        if (script_.joystickAttached) applyInput(InputEvent{InputKind::Joystick, {}, 0, static_cast<int16_t>(event.value)});
        break;
    case EventKind::Shot:
    case EventKind::Cells:
    case EventKind::Close:
        break;
    }
}

const ScriptEvent* ScriptFeed::applyInputUntil(int64_t limitUs) {
    while (next_ < script_.events.size() && script_.events[next_].timeUs <= limitUs) {
        // The cursor moves on before the kind is checked, so a returned event is not met again.
        // The pointer refers into script_.events, which this feed owns.
        const ScriptEvent& event = script_.events[next_++];
        if (event.kind == EventKind::Shot || event.kind == EventKind::Cells || event.kind == EventKind::Close)
            return &event;
        apply(event);
    }
    return nullptr;
}

}  // namespace host
