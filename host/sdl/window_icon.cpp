// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/window_icon.h"

namespace host {

void setWindowIcon(SDL_Window* window, const uint8_t* rgba, int side) {
    if (window == nullptr || rgba == nullptr || side <= 0) return;
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), side, side, 32, side * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace host
