// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop and the browser do differently around a program run,
// beyond the window back end (window_backend.h). Each build links one
// implementation: host/native/ or host/web/.
#pragma once

#include "host/backend.h"

#include <memory>

namespace host {

// The back end of a scripted run as this platform runs it: as it is on the
// desktop; in the browser a long run lets the page breathe now and then.
std::unique_ptr<Backend> platformScriptedRun(std::unique_ptr<Backend> headless);

// The program has ended with exitStatus (the page says so).
void programFinished(int exitStatus);

}  // namespace host
