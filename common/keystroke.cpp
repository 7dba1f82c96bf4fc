// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/keystroke.h"

#include "host/host.h"

// Turns the host's key records into keystrokes of one or two bytes; waiting and discarding both
// loop on this poll, whose empty result means nothing is waiting.
Keystroke pollKeystroke() {
    Keystroke key;
    host::BiosKey bios{};
    if (!host::takeKey(bios)) return key;
    if (bios.ascii == 0) {
        key.length = 2;
        key.bytes[0] = 0;
        key.bytes[1] = bios.scan;
    } else {
        key.length = 1;
        key.bytes[0] = bios.ascii;
    }
    return key;
}

Keystroke waitKeystroke() {
    Keystroke key;
    // Polls again after each wake-up, so one that brings no key just sleeps again.
    while (key.empty()) {
        host::waitForKey();
        key = pollKeystroke();
    }
    return key;
}

void discardKeystrokes() {
    while (!pollKeystroke().empty()) {
    }
}

Keystroke foldToCapitals(Keystroke key) {
    // The length test leaves extended keys alone.
    if (key.length == 1 && key.bytes[0] >= 'a' && key.bytes[0] <= 'z') {
        key.bytes[0] = static_cast<uint8_t>(key.bytes[0] - 'a' + 'A');
    }
    return key;
}
