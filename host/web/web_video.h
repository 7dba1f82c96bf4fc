// The picture in the page: the machine's screen through the palette in
// force, enlarged by whole factors with nearest neighbour (ScaledPicture)
// into the shown canvas, which the browser then scales smoothly into the
// largest 4:3 rectangle of the stage, as the desktop window does. Only the
// tiles that changed are copied into the canvas.
#pragma once

#include "host/host.h"
#include "host/text_render.h"
#include "host/web/scaled_picture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host {

class WebVideo {
public:
    WebVideo();

    // Shows the machine's screen as it is now (the page copies it at its
    // next frame).
    void present();
    // The same; for the picture of a wait, which the page may show later.
    void presentIfStale() { present(); }
    // Shows it at once, not at a frame of the page (the program ends).
    void presentNow();
    // The stage was resized, or went into or out of fullscreen.
    void stageChanged() { layoutStale_ = true; }

private:
    // The colour numbers of the screen in force and their colours; false
    // when the screen is as it was last time.
    bool readScreen(const uint8_t*& numbers, int& width, int& height);
    void layOut(int width, int height);
    void show(bool now);

    bool layoutStale_ = true;
    ScaledPicture picture_;
    std::array<uint32_t, 256> colours_{};

    // What the screen was when last read.
    bool haveSnapshot_ = false;
    VideoMode shownMode_ = VideoMode::Text80x25;
    std::array<uint8_t, kTextBytes> shownText_{};
    std::array<uint8_t, 768> shownDac_{};
    std::vector<uint8_t> textPixels_;
};

}  // namespace host
