// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx as the host runs it: its names, its help text, its icon, the
// files it reads and the title picture it carries, and its entry point. The
// program's main hands them to runProgram; a server that replays recordings
// in process hands the same to host::replayRecording.
#pragma once

#include "host/program.h"
#include "menu/menu.h"  // korvalinxMain

const host::ProgramInfo& korvalinxProgram();
