// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/screen_dump.h"

#include "host/pc/cp437.h"
#include "host/host.h"
#include "host/pc/machine.h"
#include "host/files/output_file.h"
#include "host/pictures/png_writer.h"
#include "host/pc/text_render.h"

#include <vector>

namespace host {

namespace {

// Turns the machine's screen, or a captured copy of it, into a PNG picture, and the text screen
// into a dump of its cells. Both forms of writeScreenshot end in writeScreenshotOf, which chooses
// size, memory and palette by the video mode. A capture and its restoring likewise move only what
// that mode uses.
std::vector<uint8_t> widenPalette(const uint8_t* dac, int entries) {
    std::vector<uint8_t> rgb(static_cast<size_t>(entries) * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = widenDacValue(dac[i]);
    return rgb;
}

bool writeScreenshotOf(VideoMode mode, const uint8_t* pixels, const uint8_t* text, const uint8_t* dac,
                       const std::string& path, std::string& error) {
    switch (mode) {
    case VideoMode::Vga256: {
        auto palette = widenPalette(dac, 256);
        return writeIndexedPng(path, kScreenWidth, kScreenHeight, pixels, palette.data(), 256, error);
    }
    case VideoMode::Ega16: {
        auto palette = widenPalette(egaPalette(), 16);
        std::vector<uint8_t> colours(pixels, pixels + kScreenBytes);
        // The palette has 16 entries, so only the low four bits may stay: 0x1F becomes 0x0F. This
        // works on a copy, as the caller's pixels must not change.
        for (uint8_t& p : colours) p &= 0x0F;
        return writeIndexedPng(path, kScreenWidth, kScreenHeight, colours.data(), palette.data(), 16, error);
    }
    case VideoMode::Text80x25: {
        auto palette = widenPalette(egaPalette(), 16);
        std::vector<uint8_t> image(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight);
        renderTextScreen(text, image.data());
        return writeIndexedPng(path, kTextPixelWidth, kTextPixelHeight, image.data(), palette.data(), 16, error);
    }
    }
    return false;
}

}  // namespace

// The arrays of the other modes keep whatever an earlier capture left in them, so a reader has to
// go by screen.mode. Ega16 leaves dac alone because its pictures take the fixed palette.
void captureScreen(ScreenState& screen) {
    const Machine& m = machine();
    screen.mode = m.mode;
    switch (m.mode) {
    case VideoMode::Vga256:
        screen.pixels = m.vga;
        screen.dac = m.dac;
        break;
    case VideoMode::Ega16:
        screen.pixels = m.ega;
        break;
    case VideoMode::Text80x25:
        screen.text = m.text;
        break;
    }
}

void restoreScreen(const ScreenState& screen) {
    Machine& m = machine();
    m.mode = screen.mode;
    switch (screen.mode) {
    case VideoMode::Vga256:
        m.vga = screen.pixels;
        m.dac = screen.dac;
        break;
    case VideoMode::Ega16:
        m.ega = screen.pixels;
        break;
    case VideoMode::Text80x25:
        m.text = screen.text;
        break;
    }
    // The memory was replaced as a whole, so the whole mode is marked; otherwise a window that
    // repaints by marks could go on showing parts of the old screen.
    marksOf(screen.mode).all = true;
}

bool writeScreenshot(const std::string& path, std::string& error) {
    const Machine& m = machine();
    // In text mode this points at the VGA memory, but the text branch never reads it.
    const uint8_t* pixels = m.mode == VideoMode::Ega16 ? m.ega.data() : m.vga.data();
    return writeScreenshotOf(m.mode, pixels, m.text.data(), m.dac.data(), path, error);
}

bool writeScreenshot(const ScreenState& screen, const std::string& path, std::string& error) {
    return writeScreenshotOf(screen.mode, screen.pixels.data(), screen.text.data(), screen.dac.data(), path, error);
}

bool writeCellDump(const std::string& path, std::string& error) {
    const Machine& m = machine();
    if (m.mode != VideoMode::Text80x25) return true;
    // The dump has two blocks of kTextRows lines each: first the characters as UTF-8, then the
    // attributes as two hexadecimal digits a cell.
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column)
            appendUtf8(cp437ToUnicode(m.text[(row * kTextColumns + column) * 2]), out);
        out.push_back('\n');
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            // A cell is two bytes, the character and then its attribute. With 80 columns, row 1
            // and column 2 have the character at (80 + 2) * 2 = 164 and the attribute at 165; an
            // attribute of 0x1F is written as 1F.
            uint8_t attribute = m.text[(row * kTextColumns + column) * 2 + 1];
            out.push_back(kHex[attribute >> 4]);
            out.push_back(kHex[attribute & 0x0F]);
        }
        out.push_back('\n');
    }
    return writeOutputFile(path, out, error);
}

}  // namespace host
