// Start-up and close-down of a program on either back end: the host options
// of the command line, then the game's own entry point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct ProgramInfo {
    const char* name;         // the executable's name, for messages
    const char* windowTitle;  // title of the window; the game's name in --help
    const char* about;        // for --help: the game in a few lines, how it is steered
    // The game's icon: iconSide rows of iconSide pixels, red, green, blue
    // and alpha bytes (none when null).
    const uint8_t* iconRgba = nullptr;
    int iconSide = 0;
    // The files the games read in the current folder (this game's and the
    // other's, as they share it), in lower case, ended by a null pointer: no
    // output of a run is ever written to one of them, nor to the settings
    // file.
    const char* const* dataFiles = nullptr;
};

// Runs gameMain on the back end chosen by the command line and returns the
// exit status. gameMain ends by calling endProgram (or by the window closing,
// or by the end of a headless script).
int runProgram(int argc, char** argv, const ProgramInfo& info, void (*gameMain)());

}  // namespace host
