// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pictures/screen_picture.h"

#include "host/pc/machine.h"
#include "host/pc/text_render.h"
#include "host/pc/video_marks.h"

#include <cstring>

namespace host {

ScreenPicture::ScreenPicture(ColourOf colourOf)
    : colourOf_(colourOf), textPixels_(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight) {}

ScreenPicture::Change ScreenPicture::take() {
    Machine& m = machine();
    const bool newMode = !haveSnapshot_ || m.mode != shownMode_;
    // What the game changed since the last look: all there is to draw.
    VideoMarks& marks = marksOf(m.mode);
#ifdef KL_CHECK_VIDEO_MARKS
    // The screen as last taken is the memory as it was then, wherever the
    // marks were complete (which this holds to).
    if (!newMode) {
        const uint8_t* shown = m.mode == VideoMode::Text80x25 ? shownText_.data() : shownPixels_.data();
        const int32_t at = firstUnmarkedChange(memoryOf(m.mode), shown, marks, memoryBytesOf(m.mode));
        if (at >= 0) endByUnmarkedChange(m.mode, at);
    }
#endif
    bool whole = newMode || marks.all;
    changes_.clear();
    mask_ = 0x0F;
    if (newMode && m.mode != VideoMode::Vga256)
        for (int i = 0; i < 16; ++i) colours_[i] = colourOf_(egaPalette() + i * 3);
    switch (m.mode) {
    case VideoMode::Vga256:
        // A new palette changes every pixel.
        if (newMode || m.dac != shownDac_) {
            for (int i = 0; i < 256; ++i) colours_[i] = colourOf_(m.dac.data() + i * 3);
            shownDac_ = m.dac;
            whole = true;
        }
        pixels_ = m.vga.data();
        mask_ = 0xFF;
        if (!whole) changes_.addMarks(marks, kScreenWidth, pixels_, shownPixels_.data());
        break;
    case VideoMode::Ega16:
        pixels_ = m.ega.data();
        if (!whole) changes_.addMarks(marks, kScreenWidth, pixels_, shownPixels_.data());
        break;
    case VideoMode::Text80x25:
        if (!whole && marks.count == 0) return Change::None;
        if (!whole) {
            // The cells that changed, each as the 8x16 pixels it is drawn in.
            for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
                if (m.text[2 * cell] == shownText_[2 * cell] && m.text[2 * cell + 1] == shownText_[2 * cell + 1])
                    continue;
                const int x = cell % kTextColumns * 8, y = cell / kTextColumns * 16;
                changes_.add(x, y, x + 8, y + 16);
            }
        }
        marks.clear();
        if (!whole && changes_.empty()) return Change::None;
        renderTextScreen(m.text.data(), textPixels_.data());
        shownText_ = m.text;
        pixels_ = textPixels_.data();
        break;
    }
    marks.clear();
    width_ = m.mode == VideoMode::Text80x25 ? kTextPixelWidth : kScreenWidth;
    height_ = m.mode == VideoMode::Text80x25 ? kTextPixelHeight : kScreenHeight;
    shownMode_ = m.mode;
    haveSnapshot_ = true;
    if (whole) {
        if (m.mode != VideoMode::Text80x25) std::memcpy(shownPixels_.data(), pixels_, shownPixels_.size());
        return Change::All;
    }
    return changes_.empty() ? Change::None : Change::Some;
}

}  // namespace host
