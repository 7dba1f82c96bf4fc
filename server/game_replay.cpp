// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/game_replay.h"

#include "host/headless/script.h"
#include "host/recording/replay_in_process.h"

#include <strings.h>

namespace server {

// Replays a recording strictly and gathers the end time, the table it started with and each save
// of that table, in the order the result lists them. A nonzero exit status returns early with the
// messages joined as the reason, and without tables.
GameReplay replayGame(const GameRules& game, const std::string& recording) {
    GameReplay replay;
    const host::ProgramInfo& program = game.program();
    host::ReplayOptions options;
    options.strict = true;
    const host::ReplayResult result = host::replayRecording(recording, program, game.entry, options);
    replay.endUs = result.endTimeUs;
    if (result.exitStatus != 0) {
        for (const std::string& message : result.messages) replay.reason += (replay.reason.empty() ? "" : "; ") + message;
        // Gives a failure without messages a reason too.
        if (replay.reason.empty()) replay.reason = "the replay ended with status " + std::to_string(result.exitStatus);
        return replay;
    }
    replay.played = true;
    // What the table was at the start: what the recording carries of it.
    host::Script script;
    std::string error;
    // If parsing fails or no bytes are carried for the table, initialTable is not assigned, yet
    // the replay still counts as played.
    if (host::parseScript(recording, script, error)) {
        const host::CarriedFile* carried = script.carried(game.tableFile);
        if (carried && carried->kind == host::CarriedKind::Bytes) replay.initialTable = carried->bytes;
    }
    // Names are compared without regard to case, and saves of other files are passed over.
    for (const host::NamedBytes& save : result.saves)
        if (strcasecmp(save.name.c_str(), game.tableFile) == 0) replay.saves.push_back(save.bytes);
    return replay;
}

}  // namespace server
