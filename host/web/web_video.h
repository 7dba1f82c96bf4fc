// SPDX-License-Identifier: GPL-3.0-or-later
// The picture in the page. The canvas has the size in device pixels of the
// largest 4:3 rectangle of the stage, and the program draws the picture
// into it as the desktop window does (CanvasPicture), so that the browser
// shows it as it is: a canvas that the browser scales costs its compositor
// the whole picture, filtered, at every frame in which anything changed
// (the menu's stars reach all over it), where one shown as it is costs a
// plain copy. The page copies the changed rectangles into the canvas at
// most once per frame of the display.
#pragma once

#include "host/realtime/picture_layout.h"
#include "host/web/canvas_picture.h"

namespace host {

class WebVideo {
public:
    // Shows the machine's screen as it is now (the page copies it at its
    // next frame).
    void present() { show(false); }
    // The same; for the picture of a wait, which the page may show later.
    void presentIfStale() { present(); }
    // Shows it at once, not at a frame of the page (the program ends).
    void presentNow() { show(true); }
    // The stage was resized, or went into or out of fullscreen.
    void stageChanged() { layoutStale_ = true; }

private:
    void layOut();
    void show(bool now);

    bool layoutStale_ = true;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    CanvasPicture picture_;
};

}  // namespace host
