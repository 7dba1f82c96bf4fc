// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx with a gamepad that the window test plays: SDL's virtual
// joystick, attached inside the real window back end's process, driven by
// lines on standard input:
//
//   attach              plug a pad in (SDL knows its layout: A, B, X, ...)
//   detach              pull it out
//   axis N              the left stick's x axis (-32768..32767)
//   press BUTTON        press and release a button (SDL's names: a, b, x,
//   hold BUTTON         start, back, dpup, dpdown, dpleft, dpright, ...)
//   release BUTTON
//
// Each command returns once the window has seen what it did (the pad opened
// or closed, the button or stick read), so that a loaded machine loses no
// press and the next line comes after it.
#include "host/program.h"
#include "menu/menu.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

SDL_Joystick* pad = nullptr;
int padIndex = -1;

// Waits, with the joysticks locked only to look, until seen() holds: the
// window back end's thread updates the pads as it reads its events. Called
// with the joysticks locked, and leaves them locked.
template <class Seen>
void awaitWindow(Seen seen) {
    while (!seen()) {
        SDL_UnlockJoysticks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SDL_LockJoysticks();
    }
}

void attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    padIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (padIndex < 0) {
        std::fprintf(stderr, "virtual_pad: cannot attach: %s\n", SDL_GetError());
        return;
    }
    pad = SDL_JoystickOpen(padIndex);
    if (pad == nullptr) {
        std::fprintf(stderr, "virtual_pad: cannot open: %s\n", SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    awaitWindow([id] { return SDL_GameControllerFromInstanceID(id) != nullptr; });
}

void detach() {
    if (pad == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pad = nullptr;
    // The device index may have moved since it was attached.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    awaitWindow([id] { return SDL_GameControllerFromInstanceID(id) == nullptr; });
}

void setButton(const std::string& name, Uint8 value) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (pad == nullptr || button == SDL_CONTROLLER_BUTTON_INVALID) {
        std::fprintf(stderr, "virtual_pad: no pad or no button '%s'\n", name.c_str());
        return;
    }
    SDL_JoystickSetVirtualButton(pad, button, value);
    // The pad's buttons are the controller's, in its order.
    awaitWindow([button, value] { return SDL_JoystickGetButton(pad, button) == value; });
}

void readCommands() {
    // The window back end starts the joystick subsystem.
    while (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, argument;
        words >> command >> argument;
        SDL_LockJoysticks();
        if (command == "attach") {
            attach();
        } else if (command == "detach") {
            detach();
        } else if (command == "axis" && pad != nullptr) {
            const Sint16 value = static_cast<Sint16>(std::stoi(argument));
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, value);
            awaitWindow([value] { return SDL_JoystickGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) == value; });
        } else if (command == "hold" || command == "press") {
            setButton(argument, 1);
        } else if (command == "release") {
            setButton(argument, 0);
        }
        // Down until the window has read it down, then up.
        if (command == "press") setButton(argument, 0);
        SDL_UnlockJoysticks();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::thread(readCommands).detach();
    return host::runProgram(argc, argv, {"korvalinx", "Korva Linx", "", nullptr, 0}, korvalinxMain);
}
