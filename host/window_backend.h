// The back end of an interactive run: a window on the desktop, or a page in
// a browser. Which one is built decides which file implements
// createWindowBackend; program.cpp only asks for it.
#pragma once

#include "host/backend.h"
#include "host/sdl/picture_layout.h"

#include <memory>
#include <string>

namespace host {

struct WindowSettings {
    const char* programName = "";  // for messages
    const char* windowTitle = "";
    bool fullscreen = false;
    bool sound = true;
    PictureOptions picture;    // scaling and aspect of the picture in the window
    std::string frameLogPath;  // empty: no frame log
    std::string recordPath;    // empty: the session is not recorded
    std::string toneLogPath;   // empty: no tone log
    std::string soundLogPath;  // empty: the sound device's timing is not measured
};

// Opens the window. Returns null and sets error (one line, for the command
// line) when there is no display to open it on.
std::unique_ptr<Backend> createWindowBackend(const WindowSettings& settings, std::string& error);

}  // namespace host
