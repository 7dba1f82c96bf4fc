// Start-up and close-down of a program on either back end: the host options
// of the command line, then the game's own entry point.
#pragma once

namespace host {

struct ProgramInfo {
    const char* name;         // the executable's name, for messages
    const char* windowTitle;  // title of the window
};

// Runs gameMain on the back end chosen by the command line and returns the
// exit status. gameMain ends by calling endProgram (or by the window closing,
// or by the end of a headless script).
int runProgram(int argc, char** argv, const ProgramInfo& info, void (*gameMain)());

}  // namespace host
