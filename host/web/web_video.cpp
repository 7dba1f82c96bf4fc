// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/web/web_video.h"

#include "host/web/page_imports.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace host {

void WebVideo::layOut() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#stage", &cssWidth, &cssHeight);
    // A ratio below 1, as when the page is zoomed out, counts as 1.
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const PictureRect rect = fitPicture(static_cast<int>(cssWidth), static_cast<int>(cssHeight));
    // From CSS to device pixels: a width of 800 at ratio 1.5 gives 1200, capped at
    // kMostScaledPixels.
    canvasWidth_ = std::clamp(static_cast<int>(std::lround(rect.width * ratio)), 0, kMostScaledPixels);
    canvasHeight_ = std::clamp(static_cast<int>(std::lround(rect.height * ratio)), 0, kMostScaledPixels);
    // Setting the canvas's size clears it; the picture is drawn anew for it.
    kl_video_layout(rect.x, rect.y, canvasWidth_, canvasHeight_);
    picture_.copyAll();
    layoutStale_ = false;
}

void WebVideo::show(bool now) {
    // Several stage changes between two pictures cost one layout. It comes before update, which
    // needs the new canvas size; the flag starts true, so the first picture is laid out too.
    if (layoutStale_) layOut();
    picture_.update(canvasWidth_, canvasHeight_);
    kl_video_show(reinterpret_cast<const uint8_t*>(picture_.pixels()), &picture_.copies().count, now ? 1 : 0);
}

}  // namespace host
