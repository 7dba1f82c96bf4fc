// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens and how large: never larger than the usable part of
// the screen (without panels and docks), frame and title bar included, and
// placed so that all of it is on the screen.
#pragma once

#include "host/settings/player_settings.h"

#include <SDL.h>

namespace host {

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a window manager puts around the window, in pixels.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The inside of the window: the asked size held within the area less the
// frame, or, with no size asked, the largest whole multiple of 320x240 that
// fits, at most the one nearest to 960x720 at the display's scale (960x720
// at 1, 1280x960 at 1.25 and 1.5, 1920x1440 at 2). Never below the smallest
// window.
WindowSize windowSizeWithin(WindowSize asked, ScreenArea usable, WindowFrame frame, double scale = 1);

// How much larger than at 96 DPI the display shows things (1 at 100 %, 2 at
// 200 %) where the system scales them for programs that draw in pixels
// (Windows: the programs are DPI-aware, so their windows are in the
// screen's pixels); 1 elsewhere.
double displayScale(int display);

// Where the inside of a window of that size stands so that the window, frame
// included, is centred in the area (its top left on the area where it is too
// large).
void centredWindowPosition(WindowSize size, ScreenArea usable, WindowFrame frame, int& x, int& y);

// Where the inside of the window stands on the screen now. Under X11 it is
// asked of the server: SDL takes a move it asked for as done when the window
// manager did not move the window at all.
void windowPositionNow(SDL_Window* window, int& x, int& y);

}  // namespace host
