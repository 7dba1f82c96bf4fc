// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/sdl_pads.h"

#include "host/sdl/input_map.h"

#include <algorithm>
#include <cstdlib>

namespace host {

// Keeps a list of open SDL devices that grows and shrinks with the device events passed to handle,
// which also turns button presses into keystrokes. Entries are told apart by SDL's instance id,
// and open refuses an id already listed, so close and find have one match at most. The steering
// value comes from polling the listed devices, not from events. The destructor's loop ends because
// close erases the entry it is given.
SdlPads::~SdlPads() {
    while (!pads_.empty()) close(pads_.back().id);
}

void SdlPads::open(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || find(id) != nullptr) return;
    Pad pad;
    pad.id = id;
    if (SDL_IsGameController(deviceIndex)) {
        pad.controller = SDL_GameControllerOpen(deviceIndex);
        // The joystick is borrowed from the controller, so close must close the controller alone
        // and not both.
        if (pad.controller != nullptr) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
    } else {
        pad.joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (pad.joystick != nullptr) pads_.push_back(pad);
}

void SdlPads::close(SDL_JoystickID id) {
    auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    if (pad == pads_.end()) return;
    if (pad->controller != nullptr) {
        SDL_GameControllerClose(pad->controller);
    } else {
        SDL_JoystickClose(pad->joystick);
    }
    pads_.erase(pad);
}

const SdlPads::Pad* SdlPads::find(SDL_JoystickID id) const {
    for (const Pad& pad : pads_)
        if (pad.id == id) return &pad;
    return nullptr;
}

std::optional<BiosKey> SdlPads::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        // For an added device SDL gives a device index here, but for a removed one an instance id.
        open(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        close(event.jdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (find(event.cbutton.which) != nullptr)
            return keystrokeForPadButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
        break;
    case SDL_JOYBUTTONDOWN: {
        // A pad's buttons come as its own events above.
        const Pad* pad = find(event.jbutton.which);
        if (pad != nullptr && pad->controller == nullptr) return keystrokeForJoystickButton(event.jbutton.button);
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

int16_t SdlPads::reading() const {
    int16_t farthest = 64;
    for (const Pad& pad : pads_) {
        int16_t reading = 64;
        if (pad.controller != nullptr) {
            reading = padReading(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX),
                                 SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0,
                                 SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0);
        } else {
            const Sint16 axis = SDL_JoystickNumAxes(pad.joystick) > 0 ? SDL_JoystickGetAxis(pad.joystick, 0) : 0;
            const Uint8 hat = SDL_JoystickNumHats(pad.joystick) > 0 ? SDL_JoystickGetHat(pad.joystick, 0) : 0;
            reading = padReading(axis, (hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0);
        }
        // Distance from rest decides: of 40 and 100, 100 wins, being 36 away against 24. On a tie
        // the earlier pad stays, and without pads the result is 64.
        if (std::abs(reading - 64) > std::abs(farthest - 64)) farthest = reading;
    }
    return farthest;
}

}  // namespace host
