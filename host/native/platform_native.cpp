// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop: files are lasting once renamed into place, scripted runs need
// nothing more, and the end of a program is its exit status.
#include "host/host.h"
#include "host/startup/platform.h"

namespace host {

std::unique_ptr<Backend> platformScriptedRun(std::unique_ptr<Backend> headless) { return headless; }

void programFinished(int) {}

bool commitFiles(std::string&) { return true; }

bool lockStoredFiles(std::string&) { return true; }

void unlockStoredFiles() {}

}  // namespace host
