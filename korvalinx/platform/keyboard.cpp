#include "platform/screen.h"

#include "host/host.h"

Keystroke readKey() { return pollKeystroke(); }

void flushKeys() {
    while (!readKey().empty()) {
    }
}

bool keyWaiting() { return host::keyWaiting(); }

uint8_t waitKey() {
    Keystroke key;
    while (key.empty()) {
        host::waitForKey();
        key = readKey();
    }
    return key.bytes[0];
}

bool mousePresent() { return host::mouseDriverPresent(); }
