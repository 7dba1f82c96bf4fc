/*
 * Turns the machine's screen into the pixels the page shows. Each call reads the screen as colour
 * numbers, lays the picture out again if the stage or the screen size has changed, updates
 * picture_ and tells the page whether there is anything new to copy. The mode, palette and text
 * remembered from one call let the next one skip colours and text rendering that still hold.
 */
#include "host/web/web_video.h"

#include "host/machine.h"
#include "host/picture_layout.h"
#include "host/web/page_imports.h"

#include <emscripten/html5.h>

#include <algorithm>

namespace host {

namespace {

// The largest canvas the nearest-neighbour step makes.
constexpr int kScaledLimit = 8192;

uint32_t rgbaFrom6Bit(const uint8_t* rgb) {
    // Little-endian RGBA bytes, opaque.
    return 0xFF000000u | uint32_t{widenDacValue(rgb[2] & 0x3F)} << 16 | uint32_t{widenDacValue(rgb[1] & 0x3F)} << 8 |
           widenDacValue(rgb[0] & 0x3F);
}

// The 16 colours of the EGA and text screens, for every number (only its
// low four bits count).
std::array<uint32_t, 256> egaColours() {
    std::array<uint32_t, 256> colours{};
    // Number 0x1E, for example, gets colour 14, the palette bytes 42 to 44.
    for (int i = 0; i < 256; ++i) colours[i] = rgbaFrom6Bit(egaPalette() + (i & 0x0F) * 3);
    return colours;
}

}  // namespace

WebVideo::WebVideo() : textPixels_(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight) {}

bool WebVideo::readScreen(const uint8_t*& numbers, int& width, int& height) {
    const Machine& m = machine();
    const bool sameMode = haveSnapshot_ && m.mode == shownMode_;
    bool fresh = !sameMode;
    width = kScreenWidth;
    height = kScreenHeight;
    switch (m.mode) {
    case VideoMode::Vga256:
        // An equal palette is not enough after a mode change, because the EGA and text modes
        // overwrite colours_ without touching shownDac_.
        if (!sameMode || m.dac != shownDac_) {
            for (int i = 0; i < 256; ++i) colours_[i] = rgbaFrom6Bit(m.dac.data() + i * 3);
            shownDac_ = m.dac;
        }
        numbers = m.vga.data();
        // The picture compares the pixels itself, run by run.
        fresh = true;
        break;
    case VideoMode::Ega16:
        if (!sameMode) colours_ = egaColours();
        numbers = m.ega.data();
        fresh = true;
        break;
    case VideoMode::Text80x25:
        if (!sameMode) colours_ = egaColours();
        if (!sameMode || m.text != shownText_) {
            shownText_ = m.text;
            renderTextScreen(m.text.data(), textPixels_.data());
            fresh = true;
        }
        numbers = textPixels_.data();
        width = kTextPixelWidth;
        height = kTextPixelHeight;
        break;
    }
    shownMode_ = m.mode;
    haveSnapshot_ = true;
    return fresh;
}

void WebVideo::layOut(int width, int height) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#stage", &cssWidth, &cssHeight);
    // The factors are chosen in device pixels, while the rectangle stays in CSS pixels: at a ratio
    // of 1.5, a picture 640 wide is enlarged with 960 as its target.
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    PictureRect rect = fitPicture(static_cast<int>(cssWidth), static_cast<int>(cssHeight));
    const int factorX = prescaleFactor(width, static_cast<int>(rect.width * ratio + 0.5), kScaledLimit);
    const int factorY = prescaleFactor(height, static_cast<int>(rect.height * ratio + 0.5), kScaledLimit);
    if (width != picture_.width() || height != picture_.height() || factorX != picture_.factorX() ||
        factorY != picture_.factorY())
        picture_.resize(width, height, factorX, factorY);
    // Setting the canvas's size clears it: every tile is copied again.
    kl_video_layout(rect.x, rect.y, rect.width, rect.height, picture_.scaledWidth(), picture_.scaledHeight());
    picture_.markAllChanged();
    kl_video_pixels(reinterpret_cast<const uint8_t*>(picture_.pixels()), picture_.changedTiles(),
                    picture_.tileColumns(), picture_.tileRows(), ScaledPicture::kTileWidth * factorX,
                    ScaledPicture::kTileHeight * factorY);
    layoutStale_ = false;
}

void WebVideo::show(bool now) {
    const uint8_t* numbers = nullptr;
    int width = 0, height = 0;
    bool fresh = readScreen(numbers, width, height);
    // Text and graphics screens may differ in size, so this check has to follow readScreen and
    // come before the update, which needs a picture of the new size.
    if (width != picture_.width() || height != picture_.height()) layoutStale_ = true;
    bool changed = false;
    if (layoutStale_) {
        layOut(width, height);
        // An unchanged text screen reports false, yet after a layout its pixels must still go
        // through update.
        fresh = true;
        changed = true;
    }
    // The call stands first so that it runs even when changed is already true; the other way
    // round, || would skip it.
    if (fresh) changed = picture_.update(numbers, colours_) || changed;
    kl_video_show(changed ? 1 : 0, now ? 1 : 0);
}

void WebVideo::present() { show(false); }

void WebVideo::presentNow() { show(true); }

}  // namespace host
