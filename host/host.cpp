// SPDX-License-Identifier: GPL-3.0-or-later
// The game-facing services of host.h over the shared machine state and the
// back end in use.
#include "host/host.h"

#include "host/backend.h"
#include "host/pc/machine.h"

#include <algorithm>
#include <bit>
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
    for (VideoMarks* marks : {&m.vgaMarks, &m.egaMarks, &m.textMarks}) marks->all = true;
}

VideoMode videoMode() { return machine().mode; }

namespace {

// Eight bytes as one word, and the place of the first (lowest) byte that
// differs between two words, whichever the byte order.
uint64_t wordAt(const uint8_t* at) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}
int firstDifferingByte(uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(difference) / 8;
    return std::countl_zero(difference) / 8;
}
int lastDifferingByte(uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(difference) / 8;
    return 7 - std::countr_zero(difference) / 8;
}

// The part of count bytes at screen that differs from `from` (count bytes,
// or one byte repeated): first .. end-1, first == end when none does. A word
// at a time: the runs are rows of a field or a sprite, rewritten every
// frame, and mostly the same.
template <typename From>
void changedPart(const uint8_t* screen, const From& from, int32_t count, int32_t& first, int32_t& end) {
    first = 0;
    end = count;
    for (;;) {
        if (first + 8 > count) {
            while (first < count && screen[first] == from.byte(first)) ++first;
            break;
        }
        const uint64_t difference = wordAt(screen + first) ^ from.word(first);
        if (difference != 0) {
            first += firstDifferingByte(difference);
            break;
        }
        first += 8;
    }
    if (first == count) return;
    while (end - 8 >= first) {
        const uint64_t difference = wordAt(screen + end - 8) ^ from.word(end - 8);
        if (difference != 0) {
            end = end - 8 + lastDifferingByte(difference) + 1;
            return;
        }
        end -= 8;
    }
    while (screen[end - 1] == from.byte(end - 1)) --end;
}

// What a run writes: count bytes, or one byte repeated.
struct FromBytes {
    const uint8_t* bytes;
    uint64_t word(int32_t at) const { return wordAt(bytes + at); }
    uint8_t byte(int32_t at) const { return bytes[at]; }
    void write(uint8_t* to, int32_t at, int32_t count) const {
        std::memcpy(to + at, bytes + at, static_cast<size_t>(count));
    }
};
struct FromValue {
    uint8_t value;
    uint64_t word(int32_t) const { return value * uint64_t{0x0101010101010101}; }
    uint8_t byte(int32_t) const { return value; }
    void write(uint8_t* to, int32_t at, int32_t count) const {
        std::memset(to + at, value, static_cast<size_t>(count));
    }
};

// Writes a run of count bytes at offset and marks the part that changed.
// Once the marks stand at all, nothing has taken them for a while (a
// scripted run) or everything is drawn anyway: the run is written as it is.
template <typename From>
void writeRun(uint8_t* memory, VideoMarks& marks, int32_t offset, const From& from, int32_t count) {
    if (count <= 0) return;
    uint8_t* at = memory + offset;
    if (marks.all) {
        from.write(at, 0, count);
        return;
    }
    int32_t first = 0, end = 0;
    changedPart(at, from, count, first, end);
    if (first == end) return;
    from.write(at, first, end - first);
    marks.add(offset + first, end - first);
}

}  // namespace

void storeVgaRun(int32_t offset, const uint8_t* bytes, int32_t count) {
    writeRun(machine().vga.data(), machine().vgaMarks, offset, FromBytes{bytes}, count);
}
void fillVgaRun(int32_t offset, uint8_t value, int32_t count) {
    writeRun(machine().vga.data(), machine().vgaMarks, offset, FromValue{value}, count);
}
void storeEgaRun(int32_t offset, const uint8_t* bytes, int32_t count) {
    writeRun(machine().ega.data(), machine().egaMarks, offset, FromBytes{bytes}, count);
}
void fillEgaRun(int32_t offset, uint8_t value, int32_t count) {
    writeRun(machine().ega.data(), machine().egaMarks, offset, FromValue{value}, count);
}
void storeTextRun(int32_t offset, const uint8_t* bytes, int32_t count) {
    writeRun(machine().text.data(), machine().textMarks, offset, FromBytes{bytes}, count);
}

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

uint8_t shiftFlags() {
    if (current != nullptr) current->steeringRead();
    return machine().shiftFlags;
}
bool mouseDriverPresent() { return machine().mousePresent; }
int16_t mouseHorizontal() {
    // Game code under test may read the driver with no back end installed.
    if (current != nullptr) current->mouseRead();
    return std::clamp<int16_t>(machine().mouseX, 0, 639);
}
int16_t joystickHorizontal() {
    if (current != nullptr) current->steeringRead();
    return machine().joystickX;
}

void queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    backend().queueTone(frequencyHz, durationUnits);
}

uint32_t tickCount() { return backend().tickCount(); }
void waitTickChanges(uint32_t count) { backend().waitTickChanges(count); }
void pacedStep(uint32_t periodUs) { backend().pacedStep(periodUs); }

void endProgram(int exitStatus) { throw ProgramEnd{exitStatus}; }

}  // namespace host
