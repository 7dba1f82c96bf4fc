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

// The marks of video memory (host.h): one byte per group of 64 bytes, 1
// where a byte of the group was written since the window last looked. A
// group is a fifth of a 320-pixel row, so a row's groups never straddle
// rows; a mark costs the writer one store.
inline constexpr int kMarkShift = 6;
inline constexpr int kMarkGroupBytes = 1 << kMarkShift;
inline constexpr int kScreenMarks = kScreenBytes / kMarkGroupBytes;
inline constexpr int kTextMarks = (kTextBytes + kMarkGroupBytes - 1) / kMarkGroupBytes;

struct Machine {
    VideoMode mode = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> vga{};
    std::array<uint8_t, kScreenBytes> ega{};
    std::array<uint8_t, kTextBytes> text{};
    std::array<uint8_t, kScreenMarks> vgaMarks{};
    std::array<uint8_t, kScreenMarks> egaMarks{};
    std::array<uint8_t, kTextMarks> textMarks{};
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

// Marks the groups of bytes offset .. offset+count-1 (none when count <= 0).
inline void markGroups(uint8_t* marks, int32_t offset, int32_t count) {
    if (count <= 0) return;
    const int32_t first = offset >> kMarkShift;
    const int32_t last = (offset + count - 1) >> kMarkShift;
    for (int32_t group = first; group <= last; ++group) marks[group] = 1;
}

inline void markVga(int32_t offset) { machineRecord.vgaMarks[static_cast<size_t>(offset >> kMarkShift)] = 1; }
inline void markVga(int32_t offset, int32_t count) { markGroups(machineRecord.vgaMarks.data(), offset, count); }
inline void markEga(int32_t offset) { machineRecord.egaMarks[static_cast<size_t>(offset >> kMarkShift)] = 1; }
inline void markEga(int32_t offset, int32_t count) { markGroups(machineRecord.egaMarks.data(), offset, count); }
inline void markText(int32_t offset, int32_t count) { markGroups(machineRecord.textMarks.data(), offset, count); }

// The memory of a mode and its marks; the text screen's for text mode.
inline const uint8_t* memoryOf(VideoMode mode) {
    return mode == VideoMode::Vga256 ? machineRecord.vga.data()
           : mode == VideoMode::Ega16 ? machineRecord.ega.data()
                                      : machineRecord.text.data();
}
inline uint8_t* marksOf(VideoMode mode) {
    return mode == VideoMode::Vga256 ? machineRecord.vgaMarks.data()
           : mode == VideoMode::Ega16 ? machineRecord.egaMarks.data()
                                      : machineRecord.textMarks.data();
}
inline int32_t memoryBytesOf(VideoMode mode) { return mode == VideoMode::Text80x25 ? kTextBytes : kScreenBytes; }

// Puts the machine into its power-on state (text mode, empty buffers).
void resetMachine();

// The 16 EGA colours as 6-bit values: the first 48 values of the default palette.
const uint8_t* egaPalette();

}  // namespace host
