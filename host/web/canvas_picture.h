// SPDX-License-Identifier: GPL-3.0-or-later
// The page's canvas as the program draws it: the machine's screen enlarged
// by a whole factor with nearest neighbour and then scaled linearly to the
// canvas's size, as the desktop window draws it (picture_scaler.h), redrawn
// only where the game's marked writes reach, with the rectangles the page
// is still to copy into the canvas. Plain C++: the page reads pixels() and
// copies() in place.
#pragma once

#include "host/pictures/picture_scaler.h"
#include "host/pictures/screen_picture.h"

#include <cstdint>
#include <vector>

namespace host {

class CanvasPicture {
public:
    // Rectangles of the canvas the page has still to copy, kept until the
    // page copies them. More make one copy of the whole canvas.
    static constexpr int kMostCopies = 1024;
    struct Copies {
        int32_t count = 0;  // set to 0 by the page once it has copied them
        int32_t rects[4 * kMostCopies] = {};  // x, y, width, height
    };

    CanvasPicture();

    // Brings the canvas up to date with the machine's screen, for a canvas
    // of width x height pixels (a new size draws all of it again).
    void update(int width, int height);
    // The canvas was cleared: all of it is to be copied again.
    void copyAll();

    int width() const { return width_; }
    int height() const { return height_; }
    // width x height RGBA pixels, row by row.
    const uint32_t* pixels() const { return pixels_.data(); }
    Copies& copies() { return copies_; }

private:
    void draw(const ScaleRegion& region);
    void addCopy(const ScaleRegion& region);

    int width_ = 0;
    int height_ = 0;
    bool full_ = true;  // all of it is to be drawn
    int axisSourceWidth_ = 0;
    int axisSourceHeight_ = 0;
    ScaleAxis xAxis_;
    ScaleAxis yAxis_;
    ScreenPicture screen_;
    std::vector<uint32_t> pixels_;
    Copies copies_;
};

}  // namespace host
