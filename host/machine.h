// The state of the emulated PC that both back ends share: video memory,
// palette, BIOS keyboard buffer and the readings of SHIFT keys, mouse and
// joystick. Back ends write input into it; host.h reads and writes it for the
// games.
#pragma once

// host.h includes this header at its end for the inline accessors it
// declares; either may be included first.
#include "host/host.h"

#include <array>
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

struct Machine {
    VideoMode mode = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> vga{};
    std::array<uint8_t, kScreenBytes> ega{};
    std::array<uint8_t, kTextBytes> text{};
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

// Puts the machine into its power-on state (text mode, empty buffers).
void resetMachine();

// The 16 EGA colours as 6-bit values: the first 48 values of the default palette.
const uint8_t* egaPalette();

}  // namespace host
