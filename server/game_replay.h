// SPDX-License-Identifier: GPL-3.0-or-later
// One recording replayed headless, in this process, on a folder in memory
// seeded from the files it carries (host/recording/replay_in_process.h):
// for one of the games, strictly (a recording of another version, cut short
// or changed, is refused), with the saves of its table.
#pragma once

#include "server/games.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

struct GameReplay {
    bool played = false;                      // false: refused (reason says why)
    std::string reason;
    std::optional<std::string> initialTable;  // the table file it started with
    std::vector<std::string> saves;           // of the table file, in order
    int64_t endUs = 0;
};

// Once per process (the games' globals): in a replay worker's child.
GameReplay replayGame(const GameRules& game, const std::string& recording);

}  // namespace server
