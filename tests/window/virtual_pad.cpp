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
    if (pad == nullptr) std::fprintf(stderr, "virtual_pad: cannot open: %s\n", SDL_GetError());
}

void detach() {
    if (pad == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pad = nullptr;
    // The device index may have moved since it was attached.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

void setButton(const std::string& name, Uint8 value) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (pad == nullptr || button == SDL_CONTROLLER_BUTTON_INVALID) {
        std::fprintf(stderr, "virtual_pad: no pad or no button '%s'\n", name.c_str());
        return;
    }
    SDL_JoystickSetVirtualButton(pad, button, value);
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
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::stoi(argument)));
        } else if (command == "hold" || command == "press") {
            setButton(argument, 1);
        } else if (command == "release") {
            setButton(argument, 0);
        }
        SDL_UnlockJoysticks();
        if (command == "press") {
            // Long enough for the window to see the button down.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SDL_LockJoysticks();
            setButton(argument, 0);
            SDL_UnlockJoysticks();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::thread(readCommands).detach();
    return host::runProgram(argc, argv, {"korvalinx", "Korva Linx", "", nullptr, 0}, korvalinxMain);
}
