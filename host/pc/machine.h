// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the emulated PC that both back ends share: video memory,
// palette, BIOS keyboard buffer and the readings of SHIFT keys, mouse and
// joystick. Back ends write input into it; host.h reads and writes it for the
// games.
#pragma once

// host.h includes this header at its end for the inline accessors it
// declares; either may be included first.
#include "host/host.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

class KeyBuffer {
public:
    // Returns false (and drops the key) when the buffer is full.
    bool push(BiosKey key);
    bool pop(BiosKey& key);
    bool empty() const { return count_ == 0; }

private:
    std::array<BiosKey, kKeyBufferCapacity> keys_{};
    int head_ = 0;
    int count_ = 0;
};

// The marks of one video memory (host.h): the ranges of bytes written since
// the window last looked, in the order written, or all of it when more were
// written than are kept (a new screen being drawn) or the mode changed. A
// mark costs the writer two stores; where nothing takes the marks (a
// scripted run), they soon stand at all and cost one.
struct VideoMarks {
    static constexpr uint32_t kCapacity = 4096;
    bool all = true;
    uint32_t count = 0;
    std::array<uint32_t, kCapacity> ranges{};  // offset | (length - 1) << 16

    void add(int32_t offset, int32_t length) {
        // Once all of it is to be shown again, no range adds anything.
        if (all) return;
        if (count < kCapacity) {
            ranges[count++] = static_cast<uint32_t>(offset) | static_cast<uint32_t>(length - 1) << 16;
        } else {
            all = true;
        }
    }
    static int32_t offsetOf(uint32_t range) { return static_cast<int32_t>(range & 0xFFFF); }
    static int32_t lengthOf(uint32_t range) { return static_cast<int32_t>(range >> 16) + 1; }
    void clear() {
        all = false;
        count = 0;
    }
};

struct Machine {
    VideoMode mode = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> vga{};
    std::array<uint8_t, kScreenBytes> ega{};
    std::array<uint8_t, kTextBytes> text{};
    VideoMarks vgaMarks;
    VideoMarks egaMarks;
    VideoMarks textMarks;
    std::array<uint8_t, 768> dac{};
    KeyBuffer keys;
    uint8_t shiftFlags = 0;
    bool mousePresent = true;
    int16_t mouseX = 320;
    int16_t joystickX = 64;
};

// The one machine, a global record: reached without a call.
extern Machine machineRecord;
inline Machine& machine() { return machineRecord; }

inline uint8_t* vgaMemory() { return machineRecord.vga.data(); }
inline uint8_t* egaMemory() { return machineRecord.ega.data(); }
inline uint8_t* textMemory() { return machineRecord.text.data(); }

inline void markVga(int32_t offset) { machineRecord.vgaMarks.add(offset, 1); }
inline void markVga(int32_t offset, int32_t count) {
    if (count > 0) machineRecord.vgaMarks.add(offset, count);
}
inline void markEga(int32_t offset) { machineRecord.egaMarks.add(offset, 1); }
inline void markEga(int32_t offset, int32_t count) {
    if (count > 0) machineRecord.egaMarks.add(offset, count);
}
inline void markText(int32_t offset, int32_t count) {
    if (count > 0) machineRecord.textMarks.add(offset, count);
}

// Writes one byte of video memory and marks it when it changed. While all of
// it is to be shown again (or nothing shows it), a write needs neither a
// comparison nor a mark.
inline void storeByte(uint8_t* memory, VideoMarks& marks, int32_t offset, uint8_t value) {
    uint8_t& byte = memory[offset];
    if (marks.all) {
        byte = value;
        return;
    }
    if (byte == value) return;
    byte = value;
    marks.add(offset, 1);
}
inline void storeVga(int32_t offset, uint8_t value) {
    storeByte(machineRecord.vga.data(), machineRecord.vgaMarks, offset, value);
}
inline void storeEga(int32_t offset, uint8_t value) {
    storeByte(machineRecord.ega.data(), machineRecord.egaMarks, offset, value);
}

// The memory of a mode and its marks; the text screen's for text mode.
inline const uint8_t* memoryOf(VideoMode mode) {
    return mode == VideoMode::Vga256 ? machineRecord.vga.data()
           : mode == VideoMode::Ega16 ? machineRecord.ega.data()
                                      : machineRecord.text.data();
}
inline VideoMarks& marksOf(VideoMode mode) {
    return mode == VideoMode::Vga256 ? machineRecord.vgaMarks
           : mode == VideoMode::Ega16 ? machineRecord.egaMarks
                                      : machineRecord.textMarks;
}
inline int32_t memoryBytesOf(VideoMode mode) { return mode == VideoMode::Text80x25 ? kTextBytes : kScreenBytes; }

// Puts the machine into its power-on state (text mode, empty buffers).
void resetMachine();

// The 16 EGA colours as 6-bit values: the first 48 values of the default palette.
const uint8_t* egaPalette();

}  // namespace host
