#include "server/game_replay.h"

namespace server {

GameReplay replayGame(const GameRules&, const std::string&) {
    GameReplay replay;
    replay.reason = "recordings cannot be replayed yet";
    return replay;
}

}  // namespace server
