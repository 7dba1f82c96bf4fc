// SPDX-License-Identifier: GPL-3.0-or-later
// The gamepads and joysticks plugged in, followed as they come and go: every
// one of them steers (the one pushed farthest gives the reading) and their
// buttons give keystrokes.
#pragma once

#include "host/host.h"

#include <SDL.h>

#include <optional>
#include <vector>

namespace host {

class SdlPads {
public:
    SdlPads() = default;
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;
    ~SdlPads();

    // Follows a pad plugged in or out; returns the keystroke of a button
    // pressed, if it gives one. Other events are not a pad's.
    std::optional<BiosKey> handle(const SDL_Event& event);
    // The game port's reading now: 0 full left, 64 at rest, 128 full right.
    int16_t reading() const;
    size_t count() const { return pads_.size(); }

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;  // null: a joystick SDL knows no pad layout for
        SDL_Joystick* joystick = nullptr;
    };
    void open(int deviceIndex);
    void close(SDL_JoystickID id);
    const Pad* find(SDL_JoystickID id) const;

    std::vector<Pad> pads_;
};

}  // namespace host
