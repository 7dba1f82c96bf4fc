// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

// Sets the icon of window from side x side pixels of red, green, blue and
// alpha bytes; without pixels the window manager's own stays.
void setWindowIcon(SDL_Window* window, const uint8_t* rgba, int side);

}  // namespace host
