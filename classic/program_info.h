// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx-classic as the host runs it: its names, its help text, its
// icon, the file it reads, and its entry point. The program's main hands
// them to runProgram; a server that replays recordings in process hands the
// same to host::replayRecording.
#pragma once

#include "classic/classic.h"  // classicMain
#include "host/program.h"

namespace classic {

const host::ProgramInfo& classicProgram();

}  // namespace classic
