// The window's icon, from a PNG file in memory.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace host {

// Sets the icon of window; a missing or unreadable picture leaves the
// window manager's own.
void setWindowIcon(SDL_Window* window, const uint8_t* png, size_t size);

}  // namespace host
