// The back end of a real window: SDL2 video, input and audio.
#pragma once

#include "host/backend.h"

#include <memory>
#include <string>

namespace host {

struct SdlSettings {
    const char* programName = "";  // for messages
    const char* windowTitle = "";
    bool fullscreen = false;
    bool sound = true;
    std::string frameLogPath;  // empty: no frame log
    std::string recordPath;    // empty: the session is not recorded
};

// Opens the window. Returns null and sets error (one line, for the command
// line) when there is no display to open it on.
std::unique_ptr<Backend> createSdlBackend(const SdlSettings& settings, std::string& error);

}  // namespace host
