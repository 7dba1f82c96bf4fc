// The game-facing services of host.h over the shared machine state and the
// back end in use.
#include "host/host.h"

#include "host/backend.h"
#include "host/machine.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {
Backend* current = nullptr;
}

Backend& backend() { return *current; }
void installBackend(Backend* b) { current = b; }

void setVideoMode(VideoMode mode) {
    Machine& m = machine();
    m.mode = mode;
    m.vga.fill(0);
    m.ega.fill(0);
    for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
        m.text[cell * 2] = ' ';
        m.text[cell * 2 + 1] = 0x07;
    }
    std::memcpy(m.dac.data(), defaultVgaPalette(), m.dac.size());
    m.vgaMarks.fill(1);
    m.egaMarks.fill(1);
    m.textMarks.fill(1);
}

VideoMode videoMode() { return machine().mode; }

void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = machine().dac.data() + index * 3;
    entry[0] = red & 0x3F;
    entry[1] = green & 0x3F;
    entry[2] = blue & 0x3F;
}

const uint8_t* dacPalette() { return machine().dac.data(); }

bool keyWaiting() {
    backend().pollInput();
    return !machine().keys.empty();
}

bool takeKey(BiosKey& key) {
    backend().pollInput();
    return machine().keys.pop(key);
}

void waitForKey() {
    backend().pollInput();
    if (machine().keys.empty()) backend().waitForKey();
}

uint8_t shiftFlags() { return machine().shiftFlags; }
bool mouseDriverPresent() { return machine().mousePresent; }
int16_t mouseHorizontal() {
    // Game code under test may read the driver with no back end installed.
    if (current != nullptr) current->mouseRead();
    return std::clamp<int16_t>(machine().mouseX, 0, 639);
}
int16_t joystickHorizontal() { return machine().joystickX; }

void queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    backend().queueTone(frequencyHz, durationUnits);
}

uint32_t tickCount() { return backend().tickCount(); }
void waitTickChanges(uint32_t count) { backend().waitTickChanges(count); }
void pacedStep(uint32_t periodUs) { backend().pacedStep(periodUs); }

void endProgram(int exitStatus) { throw ProgramEnd{exitStatus}; }

}  // namespace host
