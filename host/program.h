// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and close-down of a program on either back end: the host options
// of the command line, then the game's own entry point.
#pragma once

#include "host/recording/carried_files.h"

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
    // The files the game reads in the current folder, in lower case, ended
    // by a null pointer: no output of a run is ever written to one of them.
    const char* const* dataFiles = nullptr;
    // The data files the program carries built in, byte for byte those its
    // build makes: a recording names such a file by its digest only.
    const BuiltInFile* builtInFiles = nullptr;
    // The files the other game keeps in the same folder, likewise: no output
    // takes their place either (nor the settings file's).
    const char* const* otherGamesFiles = nullptr;
};

// Runs gameMain on the back end chosen by the command line and returns the
// exit status. gameMain ends by calling endProgram (or by the window closing,
// or by the end of a headless script).
int runProgram(int argc, char** argv, const ProgramInfo& info, void (*gameMain)());

}  // namespace host
