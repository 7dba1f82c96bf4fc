// SPDX-License-Identifier: GPL-3.0-or-later
// The runs a session confirmed, read from the saves its replay made: each
// save of the table puts one run into it by the game's rule of places, so
// the run is the place where the table as saved differs from the table
// before. Only what the session's own saves put there counts; whatever the
// table held at the start (the recording carries it) never does.
#pragma once

#include "server/games.h"
#include "server/world_store.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// initial: the table file the session started with (none: no file). False,
// with the reason, when a save is not the table before with one run put in.
bool findConfirmedRuns(const GameRules& game, const std::optional<std::string>& initial,
                       const std::vector<std::string>& saves, std::vector<ConfirmedRun>& runs, std::string& reason);

}  // namespace server
