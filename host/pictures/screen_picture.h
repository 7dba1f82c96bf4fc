// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's screen as a picture to draw: its colour numbers (its video
// memory, or the text screen drawn in its font), their colours, and what the
// game changed since the last look, found where it marked its writes. A
// window draws only that (the desktop's and the page's alike).
#pragma once

#include "host/host.h"
#include "host/pictures/picture_scaler.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host {

class ScreenPicture {
public:
    // What a look at the machine's screen found.
    enum class Change : uint8_t { None, Some, All };
    // How a window stores a colour, from its 6-bit red, green and blue.
    using ColourOf = uint32_t (*)(const uint8_t* rgb);

    explicit ScreenPicture(ColourOf colourOf);

    // Takes what the game changed since the last look: changes() then holds
    // it (Some), or everything is to be drawn again (All: a new mode, a new
    // palette, or more writes than the marks keep).
    Change take();

    int width() const { return width_; }
    int height() const { return height_; }
    // width x height colour numbers, each shown as colours()[number & mask()].
    const uint8_t* pixels() const { return pixels_; }
    const uint32_t* colours() const { return colours_.data(); }
    uint8_t mask() const { return mask_; }
    PictureChanges& changes() { return changes_; }

private:
    ColourOf colourOf_;
    int width_ = kScreenWidth;
    int height_ = kScreenHeight;
    const uint8_t* pixels_ = nullptr;
    std::array<uint32_t, 256> colours_{};
    uint8_t mask_ = 0xFF;
    PictureChanges changes_;
    std::vector<uint8_t> textPixels_;

    // The machine state last taken, besides its video memory.
    bool haveSnapshot_ = false;
    VideoMode shownMode_ = VideoMode::Text80x25;
    std::array<uint8_t, kTextBytes> shownText_{};
    // The graphics screen as last taken: what a step wrote and wrote back is
    // not drawn again. (The tests' builds hold the marks to it.)
    std::array<uint8_t, kScreenBytes> shownPixels_{};
    std::array<uint8_t, 768> shownDac_{};
};

}  // namespace host
