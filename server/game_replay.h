// One recording replayed headless, in-process, on a folder in memory seeded
// from the files it carries: the host's replay, for one of the games.
#pragma once

#include "server/confirmed_runs.h"
#include "server/games.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

struct GameReplay {
    bool played = false;                 // false: refused before it played (reason says why)
    std::string reason;
    std::optional<std::string> initialTable;  // the table file it started with
    std::vector<TableSave> saves;        // of the table file, in order
    int64_t endUs = 0;
};

GameReplay replayGame(const GameRules& game, const std::string& recording);

}  // namespace server
