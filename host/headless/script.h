// A headless run's script: settings, then timed events.
#pragma once

#include "host/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class EventKind { Key, Hold, Release, Mouse, Joystick, Shot, Cells, Close };

struct ScriptEvent {
    int64_t timeUs = 0;
    EventKind kind = EventKind::Key;
    BiosKey key{};        // Key
    uint8_t shiftBit = 0; // Hold, Release
    int32_t value = 0;    // Mouse, Joystick
    std::string file;     // Shot, Cells
};

struct Script {
    int64_t startOfDayUs = 12 * 3600 * int64_t{1000000};
    bool mousePresent = true;
    bool joystickAttached = false;
    std::string toneLogPath;
    std::vector<ScriptEvent> events;  // in script order; `type` gives one Key event a character
};

// Parses script text. On a broken line returns false and sets error to
// "line N: what is wrong".
bool parseScript(const std::string& text, Script& script, std::string& error);

}  // namespace host
