// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen.h"

#include "host/host.h"

// Passes key polling, waiting and flushing on to the keystroke functions and the host, and decides
// which keys count as quit keys.
Keystroke readKey() { return pollKeystroke(); }

void flushKeys() { discardKeystrokes(); }

bool keyWaiting() { return host::keyWaiting(); }

uint8_t waitKey() { return waitKeystroke().bytes[0]; }

bool isQuitKey(const Keystroke& key) {
    return key.isChar(keycode::kEsc) || key.isExtended(scan::kF10) || key.isChar('X') || key.isChar('Q');
}

bool mousePresent() { return host::mouseDriverPresent(); }
