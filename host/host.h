// SPDX-License-Identifier: GPL-3.0-or-later
// The machine the games run on: the services of the PC, its BIOS and DOS
// that the games use, and nothing more. Game code talks only to this header;
// which back end stands behind it (a real window or a scripted headless run)
// is chosen once at start-up by runProgram (program.h).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// ---- Video ----------------------------------------------------------------

enum class VideoMode : uint8_t {
    Text80x25,  // colour text, 80 columns, 25 rows, character and attribute per cell
    Vga256,     // 320x200, one palette index per byte
    Ega16,      // 320x200, 16 colours, one colour number (0..15) per byte
};

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextBytes = kTextColumns * kTextRows * 2;

// Switches the display mode. The memory of the new mode is cleared (text:
// blanks in light grey on black) and the default 256-colour palette is loaded.
void setVideoMode(VideoMode mode);
VideoMode videoMode();

// Video memory. The games touch it for every pixel, so these are inline
// (defined in machine.h, over the one global machine record): no call
// stands between a pixel and its byte.
inline uint8_t* vgaMemory();   // kScreenBytes bytes, pixel (x, y) at 320*y + x
inline uint8_t* egaMemory();   // kScreenBytes bytes, colour numbers 0..15
inline uint8_t* textMemory();  // kTextBytes bytes: cell (r, c) from 0 at 160*r + 2*c,
                               // the character byte, then the attribute byte

// Every write into video memory marks the bytes it changed, so that a window
// redraws what changed without looking at the rest of the screen: a byte
// changed and not marked may stay unseen, a byte marked and not changed is
// drawn again for nothing. One byte at offset, or count bytes from offset
// (all inside the memory).
inline void markVga(int32_t offset);
inline void markVga(int32_t offset, int32_t count);
inline void markEga(int32_t offset);
inline void markEga(int32_t offset, int32_t count);
inline void markText(int32_t offset, int32_t count);

// Writes that mark what they change and nothing else: a byte, count bytes
// from bytes, or count bytes of value, at offset (all inside the memory).
inline void storeVga(int32_t offset, uint8_t value);
void storeVgaRun(int32_t offset, const uint8_t* bytes, int32_t count);
void fillVgaRun(int32_t offset, uint8_t value, int32_t count);
inline void storeEga(int32_t offset, uint8_t value);
void storeEgaRun(int32_t offset, const uint8_t* bytes, int32_t count);
void fillEgaRun(int32_t offset, uint8_t value, int32_t count);
void storeTextRun(int32_t offset, const uint8_t* bytes, int32_t count);

// The DAC: 256 entries of 6-bit red, green, blue.
void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
const uint8_t* dacPalette();          // 768 values in force
const uint8_t* defaultVgaPalette();   // 768 values after a mode switch

// A 6-bit DAC value (0..63) as the 8-bit value a picture on today's screens holds.
inline uint8_t widenDacValue(uint8_t sixBit) { return static_cast<uint8_t>((sixBit * 255 + 31) / 63); }

// The ROM fonts: 8 pixels wide, cellHeight 8, 14 or 16 rows. Returns the
// glyph's rows, top first, bit 7 the leftmost pixel. Any other height is
// treated as 16.
const uint8_t* romGlyph(int cellHeight, uint8_t code);

// ---- Keyboard -------------------------------------------------------------

// One entry of the BIOS keyboard buffer. ascii 0 marks an extended key whose
// scan code is in scan; for an ordinary key ascii is its code page 437 byte.
struct BiosKey {
    uint8_t ascii;
    uint8_t scan;
};

inline constexpr int kKeyBufferCapacity = 15;

bool keyWaiting();           // looks at new input first; takes nothing
bool takeKey(BiosKey& key);  // false when nothing is waiting; never waits
void waitForKey();           // sleeps until a keystroke is waiting

inline constexpr uint8_t kRightShiftHeld = 0x01;
inline constexpr uint8_t kLeftShiftHeld = 0x02;
uint8_t shiftFlags();        // held state of the SHIFT keys, as the BIOS reports it

// ---- Mouse and joystick ---------------------------------------------------

bool mouseDriverPresent();       // a mouse driver answers
int16_t mouseHorizontal();       // pointer position 0..639 (320 after a reset)
int16_t joystickHorizontal();    // stick A: 0 full left, 64 at rest, 128 full right

// ---- Speaker --------------------------------------------------------------

inline constexpr uint32_t kToneUnitsPerTick = 32;

// The input clock of the PC's timer. Its channel 2 drives the speaker with
// the divisor kPitClockHz / frequency, so a tone sounds at
// kPitClockHz / floor(kPitClockHz / frequency) Hz.
inline constexpr int64_t kPitClockHz = 1193182;

// Queues a square-wave tone; returns at once. Tones play one after another.
void queueTone(uint16_t frequencyHz, uint32_t durationUnits);

// ---- Clock ----------------------------------------------------------------

// The games count exactly 18.20648193359375 ticks a second, which is
// kTickClockHz / kClockCyclesPerTick: a tick is 65536 cycles of a clock of
// 1193180 Hz (not quite the timer's input clock above).
inline constexpr double kTicksPerSecond = 18.20648193359375;
inline constexpr double kSecondsPerTick = 0.05492549321979919;
inline constexpr int64_t kTickClockHz = 1193180;
inline constexpr int64_t kClockCyclesPerTick = 65536;
static_assert(static_cast<double>(kTickClockHz) / kClockCyclesPerTick == kTicksPerSecond);

// BIOS ticks since midnight of the day the program started. The count goes on
// past midnight instead of falling back to 0.
uint32_t tickCount();

// Returns after the tick count has changed `count` times.
void waitTickChanges(uint32_t count);

// Paced steps: each returns when `periodUs` have passed since the end of the
// previous paced step (or at once when the program is already late). The
// picture is shown before the wait.
void pacedStep(uint32_t periodUs);

inline constexpr uint32_t kStarStepUs = 10000;   // one star step of korvalinx
inline constexpr uint32_t kClassicPassUs = 20000; // one pass of the classic play loop

// ---- Files ----------------------------------------------------------------

// Makes what was written to the files of the current folder lasting. On the
// desktop a renamed file already is; in the browser the folder goes into the
// page's storage in one step. False, with the reason in error, when the
// storage refuses: the folder is then as it was stored before.
bool commitFiles(std::string& error);

// Before a save reads the file it updates: in the browser, takes the lock
// that every tab of the site shares for the stored files (a few seconds at
// most) and reads them into the folder again, so that the save merges into
// what other tabs stored. False, with the reason in error, when it cannot;
// unlockStoredFiles follows a true, after commitFiles. Nothing on the
// desktop, where the folder itself is locked.
bool lockStoredFiles(std::string& error);
void unlockStoredFiles();

// ---- Program --------------------------------------------------------------

// Ends the program at once with the given exit status.
[[noreturn]] void endProgram(int exitStatus);

}  // namespace host

// The record behind the inline video memory accessors.
#include "host/pc/machine.h"
