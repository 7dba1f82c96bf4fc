// The picture in the page: the machine's screen converted through the
// palette in force into a source canvas, enlarged by a whole factor with
// nearest neighbour into the shown canvas, which the browser then scales
// smoothly into the largest 4:3 rectangle of the stage, as the desktop
// window does. Only the part of the picture that changed is copied.
#pragma once

#include "host/host.h"
#include "host/text_render.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host {

class WebVideo {
public:
    WebVideo();

    // Shows the machine's screen as it is now.
    void present();
    // Shows it only when it or the stage has changed since.
    void presentIfStale();
    // The stage was resized, or went into or out of fullscreen.
    void stageChanged() { layoutStale_ = true; }

private:
    bool pictureChanged() const;
    void takeSnapshot();
    void convert();
    void layOut();
    // Brings shown_ up to date with next_; false when nothing changed.
    bool collectChanges();

    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool layoutStale_ = true;
    bool everythingStale_ = true;
    std::vector<uint32_t> shown_;   // RGBA as the page has it
    std::vector<uint32_t> next_;    // RGBA just converted
    std::vector<uint8_t> textPixels_;
    std::array<int, 4> rectangle_{};  // x, y, width, height to copy

    bool haveSnapshot_ = false;
    VideoMode shownMode_ = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> shownPixels_{};
    std::array<uint8_t, kTextBytes> shownText_{};
    std::array<uint8_t, 768> shownDac_{};
};

}  // namespace host
