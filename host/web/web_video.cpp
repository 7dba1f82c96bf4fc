#include "host/web/web_video.h"

#include "host/machine.h"
#include "host/picture_layout.h"
#include "host/web/page_imports.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kTileWidth = 16;
constexpr int kTileHeight = 8;
// The largest canvas the nearest-neighbour step makes.
constexpr int kScaledLimit = 8192;

uint32_t rgbaFrom6Bit(const uint8_t* rgb) {
    // Little-endian RGBA bytes, opaque.
    return 0xFF000000u | uint32_t{widenDacValue(rgb[2] & 0x3F)} << 16 | uint32_t{widenDacValue(rgb[1] & 0x3F)} << 8 |
           widenDacValue(rgb[0] & 0x3F);
}

}  // namespace

WebVideo::WebVideo() {
    const size_t largest = static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight;
    shown_.assign(largest, 0);
    next_.assign(largest, 0);
    textPixels_.resize(largest);
}

bool WebVideo::pictureChanged() const {
    const Machine& m = machine();
    if (!haveSnapshot_ || m.mode != shownMode_) return true;
    switch (m.mode) {
    case VideoMode::Vga256:
        return m.vga != shownPixels_ || m.dac != shownDac_;
    case VideoMode::Ega16:
        return m.ega != shownPixels_;
    case VideoMode::Text80x25:
        return m.text != shownText_;
    }
    return true;
}

void WebVideo::takeSnapshot() {
    const Machine& m = machine();
    shownMode_ = m.mode;
    switch (m.mode) {
    case VideoMode::Vga256:
        shownPixels_ = m.vga;
        shownDac_ = m.dac;
        break;
    case VideoMode::Ega16:
        shownPixels_ = m.ega;
        break;
    case VideoMode::Text80x25:
        shownText_ = m.text;
        break;
    }
    haveSnapshot_ = true;
}

namespace {

// Converts the pixels of a 320x200 screen through colours; with previous
// (the screen as converted last, through the same colours) only the runs of
// eight that differ from it.
void convertScreen(const std::array<uint8_t, kScreenBytes>& pixels, const std::array<uint8_t, kScreenBytes>* previous,
                   const uint32_t* colours, uint8_t mask, uint32_t* out) {
    constexpr int kRun = 8;
    static_assert(kScreenBytes % kRun == 0);
    for (int i = 0; i < kScreenBytes; i += kRun) {
        if (previous != nullptr && std::memcmp(pixels.data() + i, previous->data() + i, kRun) == 0) continue;
        for (int k = i; k < i + kRun; ++k) out[k] = colours[pixels[k] & mask];
    }
}

}  // namespace

void WebVideo::convert() {
    const Machine& m = machine();
    uint32_t colours[256];
    int width = kScreenWidth;
    int height = kScreenHeight;
    // What was converted last still holds where the memory is the same.
    const bool sameMode = haveSnapshot_ && shownMode_ == m.mode && sourceWidth_ != 0;
    switch (m.mode) {
    case VideoMode::Vga256: {
        for (int i = 0; i < 256; ++i) colours[i] = rgbaFrom6Bit(m.dac.data() + i * 3);
        const bool samePalette = sameMode && shownDac_ == m.dac;
        convertScreen(m.vga, samePalette ? &shownPixels_ : nullptr, colours, 0xFF, next_.data());
        break;
    }
    case VideoMode::Ega16:
        for (int i = 0; i < 16; ++i) colours[i] = rgbaFrom6Bit(egaPalette() + i * 3);
        convertScreen(m.ega, sameMode ? &shownPixels_ : nullptr, colours, 0x0F, next_.data());
        break;
    case VideoMode::Text80x25:
        for (int i = 0; i < 16; ++i) colours[i] = rgbaFrom6Bit(egaPalette() + i * 3);
        renderTextScreen(m.text.data(), textPixels_.data());
        width = kTextPixelWidth;
        height = kTextPixelHeight;
        for (int i = 0; i < width * height; ++i) next_[i] = colours[textPixels_[i] & 0x0F];
        break;
    }
    if (width != sourceWidth_ || height != sourceHeight_) {
        sourceWidth_ = width;
        sourceHeight_ = height;
        kl_video_source(width, height, reinterpret_cast<const uint8_t*>(shown_.data()));
        layoutStale_ = true;
    }
}

void WebVideo::layOut() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#stage", &cssWidth, &cssHeight);
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    PictureRect rect = fitPicture(static_cast<int>(cssWidth), static_cast<int>(cssHeight));
    const int scaledWidth =
        sourceWidth_ * prescaleFactor(sourceWidth_, static_cast<int>(rect.width * ratio + 0.5), kScaledLimit);
    const int scaledHeight =
        sourceHeight_ * prescaleFactor(sourceHeight_, static_cast<int>(rect.height * ratio + 0.5), kScaledLimit);
    kl_video_layout(rect.x, rect.y, rect.width, rect.height, scaledWidth, scaledHeight);
    layoutStale_ = false;
    everythingStale_ = true;
}

bool WebVideo::collectChanges() {
    // One rectangle around every tile that changed: the page copies it in
    // one step (a canvas that is drawn from after each small change would
    // be flushed each time).
    const int width = sourceWidth_;
    int left = width, top = sourceHeight_, right = 0, bottom = 0;
    for (int tileY = 0; tileY < sourceHeight_; tileY += kTileHeight) {
        const int rows = std::min(kTileHeight, sourceHeight_ - tileY);
        for (int tileX = 0; tileX < width; tileX += kTileWidth) {
            const int columns = std::min(kTileWidth, width - tileX);
            bool changed = false;
            for (int y = tileY; y < tileY + rows; ++y) {
                const size_t at = static_cast<size_t>(y) * width + tileX;
                if (std::memcmp(&next_[at], &shown_[at], columns * sizeof(uint32_t)) != 0) {
                    changed = true;
                    std::memcpy(&shown_[at], &next_[at], columns * sizeof(uint32_t));
                }
            }
            if (!changed) continue;
            left = std::min(left, tileX);
            top = std::min(top, tileY);
            right = std::max(right, tileX + columns);
            bottom = std::max(bottom, tileY + rows);
        }
    }
    if (right <= left) return false;
    rectangle_ = {left, top, right - left, bottom - top};
    return true;
}

void WebVideo::present() {
    const bool changed = pictureChanged();
    if (changed) {
        convert();
        takeSnapshot();
    }
    if (sourceWidth_ == 0) return;
    if (layoutStale_) layOut();
    if (everythingStale_) {
        std::copy(next_.begin(), next_.begin() + sourceWidth_ * sourceHeight_, shown_.begin());
        rectangle_ = {0, 0, sourceWidth_, sourceHeight_};
        everythingStale_ = false;
    } else if (!changed || !collectChanges()) {
        return;
    }
    kl_video_draw(rectangle_[0], rectangle_[1], rectangle_[2], rectangle_[3]);
}

void WebVideo::presentIfStale() {
    if (layoutStale_ || pictureChanged()) present();
}

}  // namespace host
