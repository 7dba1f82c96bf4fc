// SPDX-License-Identifier: GPL-3.0-or-later
// The back end of an interactive run: a window on the desktop, or a page in
// a browser. Which one is built decides which file implements
// createWindowBackend; program.cpp only asks for it.
#pragma once

#include "host/backend.h"
#include "host/recording/carried_files.h"
#include "host/settings/player_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Keeps what the player changes in the window for the next run.
class SettingsKeeper {
public:
    virtual ~SettingsKeeper() = default;
    // The player has changed `which`; now holds it (and everything else as
    // the window has it now).
    virtual void playerChanged(PlayerChange which, const PlayerSettings& now) = 0;
};

struct WindowSettings {
    const char* programName = "";  // for messages
    const char* windowTitle = "";
    // The game's icon: iconSide rows of iconSide pixels, red, green, blue
    // and alpha bytes (none when null).
    const uint8_t* iconRgba = nullptr;
    int iconSide = 0;
    PlayerSettings player;  // as this run starts
    bool sound = true;
    std::string frameLogPath;  // empty: no frame log
    std::string recordPath;    // empty: the session is not recorded (unless in memory)
    bool recordInMemory = false;            // a page keeps its recording in memory (named by recordPath, if any)
    const char* recordedIn = "its window";  // for the recording's first line: "the page"
    std::string toneLogPath;   // empty: no tone log
    std::string soundLogPath;  // empty: the sound device's timing is not measured
    SettingsKeeper* keeper = nullptr;  // null: nothing is kept
    ProgramFiles files;                // what a recording carries
    // A recording to watch (--replay) instead of the player's input.
    std::shared_ptr<Script> replay;
};

// Opens the window. Returns null and sets error (one line, for the command
// line) when there is no display to open it on.
std::unique_ptr<Backend> createWindowBackend(const WindowSettings& settings, std::string& error);

}  // namespace host
