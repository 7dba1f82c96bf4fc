// SPDX-License-Identifier: GPL-3.0-or-later
// A recording replayed in this process, headless, on a memory folder seeded
// from the files it carries: nothing of the current folder is read or
// written, and the outputs the script names (shots, cell dumps, its tone
// log) are kept in memory, never written to disk. For a server that replays
// submitted recordings to check them: it links both games' libraries and
// calls replayRecording with the program's info and entry point.
//
// Once per process: the games keep their state in global records that
// nothing resets, so a second replay in the same process would start where
// the first left off. A server forks a fresh worker for each replay. The
// games' own messages (a failed save) still go to standard error.
#pragma once

#include "host/files/memory_folder.h"
#include "host/program.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ReplayOptions {
    // Refuse (status 2) a recording of another version, one cut short or
    // changed, or one carrying a file by a digest this build has no copy of.
    bool strict = false;
    // Return the outputs the script names (they are never written to disk).
    bool keepOutputs = false;
};

struct ReplayResult {
    // As --headless of the script would end: 0 played, 1 an output failed,
    // 2 the script is broken or refused.
    int exitStatus = 2;
    // What --headless would say on standard error, each line without the
    // program's name: the script's error, the notes on the recording, why
    // the run ended.
    std::vector<std::string> messages;
    std::vector<NamedBytes> finalFiles;  // the folder at the end, in byte order of the names
    std::vector<NamedBytes> saves;       // every save of the game, in the order made
    std::vector<NamedBytes> outputs;     // with keepOutputs: by the names the script gives
    int64_t endTimeUs = 0;               // the virtual time at which the run ended
};

ReplayResult replayRecording(const std::string& scriptText, const ProgramInfo& program, void (*gameMain)(),
                             const ReplayOptions& options = {});

}  // namespace host
