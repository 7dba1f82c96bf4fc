// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots and text-cell dumps of the current video mode.
#pragma once

#include "host/host.h"

#include <array>
#include <cstdint>
#include <string>

namespace host {

// What a screenshot shows: the mode, the memory of that mode and the palette.
struct ScreenState {
    VideoMode mode = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> pixels{};  // Vga256 or Ega16
    std::array<uint8_t, kTextBytes> text{};      // Text80x25
    std::array<uint8_t, 768> dac{};
};

// Copies the machine's screen as it is now (only the memory of its mode).
void captureScreen(ScreenState& screen);
// Puts a captured screen back into the machine, all of it to be shown again.
void restoreScreen(const ScreenState& screen);

bool writeScreenshot(const std::string& path, std::string& error);
bool writeScreenshot(const ScreenState& screen, const std::string& path, std::string& error);
// Writes nothing (and succeeds) outside text mode.
bool writeCellDump(const std::string& path, std::string& error);

}  // namespace host
