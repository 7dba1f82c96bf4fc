// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/window_placement.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>

#ifdef KL_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace host {

namespace {

// The largest default at 96 DPI: three times the picture at 4:3.
constexpr int kLargestDefaultFactor = 3;
// Beyond any display's scale: a wrong answer does not make a huge window.
constexpr double kLargestScale = 8;

}  // namespace

WindowSize windowSizeWithin(WindowSize asked, ScreenArea usable, WindowFrame frame, double scale) {
    const int roomWidth = usable.width - frame.left - frame.right;
    const int roomHeight = usable.height - frame.top - frame.bottom;
    if (asked == WindowSize{}) {
        if (!(scale >= 1 && scale <= kLargestScale)) scale = 1;
        // The whole multiple nearest to the scaled default; halfway, the smaller.
        int factor = static_cast<int>(std::ceil(kLargestDefaultFactor * scale - 0.5));
        while (factor > 1 && (kMinWindowWidth * factor > roomWidth || kMinWindowHeight * factor > roomHeight)) --factor;
        return {kMinWindowWidth * factor, kMinWindowHeight * factor};
    }
    // Where the screen is unknown (no size at all), the size stands as asked.
    if (usable.width <= 0 || usable.height <= 0) return asked;
    return {std::max(kMinWindowWidth, std::min(asked.width, roomWidth)),
            std::max(kMinWindowHeight, std::min(asked.height, roomHeight))};
}

double displayScale([[maybe_unused]] int display) {
#ifdef _WIN32
    float dpi = 0;
    if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0 && dpi > 0) return dpi / 96.0;
#endif
    return 1;
}

void centredWindowPosition(WindowSize size, ScreenArea usable, WindowFrame frame, int& x, int& y) {
    const int outerWidth = size.width + frame.left + frame.right;
    const int outerHeight = size.height + frame.top + frame.bottom;
    x = usable.x + std::max(0, (usable.width - outerWidth) / 2) + frame.left;
    y = usable.y + std::max(0, (usable.height - outerHeight) / 2) + frame.top;
}

void windowPositionNow(SDL_Window* window, int& x, int& y) {
    SDL_GetWindowPosition(window, &x, &y);
#ifdef KL_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    if (XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                              &child)) {
        x = rootX;
        y = rootY;
    }
#endif
}

}  // namespace host
