// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_info.h"

// Hands control to the shared host runner, whose result becomes the exit code.
int main(int argc, char** argv) { return host::runProgram(argc, argv, korvalinxProgram(), korvalinxMain); }
