// SPDX-License-Identifier: GPL-3.0-or-later
// A replay as the worker child runs it: the request names the game and
// carries the recording; the answer (JSON) gives how the headless run
// ended and the runs its saves confirmed. Run in the child only: it uses
// the game's globals.
#pragma once

#include "server/world_store.h"

#include <string>
#include <vector>

namespace server {

std::string replayRequest(const std::string& game, const std::string& recording);
// The job of the replay pool's children.
std::string runReplayJob(const std::string& request);

struct ReplayAnswer {
    bool played = false;  // false: the game refused the recording
    std::string reason;   // why not, or why its saves could not be read
    std::vector<ConfirmedRun> runs;
    int64_t endUs = 0;    // machine time at its end
};

// Reads a child's answer; false when it is not one.
bool readReplayAnswer(const std::string& answer, ReplayAnswer& out);

}  // namespace server
