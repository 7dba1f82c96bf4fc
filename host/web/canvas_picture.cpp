// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/web/canvas_picture.h"

#include <algorithm>

namespace host {

namespace {

// No limit to the whole factor: the enlarged picture is never made.
constexpr int kEnlargedLimit = 1 << 15;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Little-endian RGBA bytes, opaque.
uint32_t rgbaFrom6Bit(const uint8_t* rgb) {
    // The mask keeps the low six bits, so a stray high bit never reaches widenDacValue.
    auto widen = [](uint8_t v) { return uint32_t{widenDacValue(v & 0x3F)}; };
    return kOpaqueBlack | widen(rgb[2]) << 16 | widen(rgb[1]) << 8 | widen(rgb[0]);
}

}  // namespace

CanvasPicture::CanvasPicture() : screen_(rgbaFrom6Bit) {}

void CanvasPicture::draw(const ScaleRegion& region) {
    scaleRegion(screen_.pixels(), screen_.colours(), screen_.mask(), screen_.width(), xAxis_, yAxis_, region,
                pixels_.data(), width_);
}

void CanvasPicture::addCopy(const ScaleRegion& region) {
    // A full list collapses into one rectangle of the whole canvas, which covers those already
    // listed. copyAll sets the count to 0 before it calls back here, so the recursion ends after
    // one step.
    if (copies_.count >= kMostCopies) {
        copyAll();
        return;
    }
    int32_t* rect = copies_.rects + 4 * copies_.count++;
    rect[0] = region.x0;
    rect[1] = region.y0;
    rect[2] = region.x1 - region.x0;
    rect[3] = region.y1 - region.y0;
}

void CanvasPicture::copyAll() {
    copies_.count = 0;
    addCopy(ScaleRegion{0, 0, width_, height_});
}

void CanvasPicture::update(int width, int height) {
    width = std::clamp(width, 0, kMostScaledPixels);
    height = std::clamp(height, 0, kMostScaledPixels);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<size_t>(width_) * height_, kOpaqueBlack);
        full_ = true;
    }
    // Taken even when the canvas has no area. The change is not lost: full_ is set at that point
    // and stays set until the whole picture is drawn.
    const ScreenPicture::Change change = screen_.take();
    if (width_ == 0 || height_ == 0) return;
    // The axes depend on the screen's size as well as the canvas's, so a screen of another size
    // rebuilds them too, and what was drawn with the old ones is drawn again.
    if (axisSourceWidth_ != screen_.width() || axisSourceHeight_ != screen_.height() ||
        static_cast<int>(xAxis_.spanOf.size()) != width_ || static_cast<int>(yAxis_.spanOf.size()) != height_) {
        xAxis_ = makeScaleAxis(screen_.width(), width_, kEnlargedLimit);
        yAxis_ = makeScaleAxis(screen_.height(), height_, kEnlargedLimit);
        axisSourceWidth_ = screen_.width();
        axisSourceHeight_ = screen_.height();
        full_ = true;
    }
    if (full_ || change == ScreenPicture::Change::All) {
        draw(ScaleRegion{0, 0, width_, height_});
        copyAll();
        full_ = false;
        return;
    }
    if (change == ScreenPicture::Change::None) return;
    PictureChanges& changes = screen_.changes();
    // Mapping comes before either list is read, with axes already brought up to date above. The
    // rectangles join those of earlier updates, which the page may not have copied yet.
    changes.map(xAxis_, yAxis_);
    for (const ScaleRegion& region : changes.drawRegions()) draw(region);
    for (const ScaleRegion& region : changes.regions()) addCopy(region);
}

}  // namespace host
