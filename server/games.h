// SPDX-License-Identifier: GPL-3.0-or-later
// The two games as the server knows them: the entry point its replays run,
// the files a session reads, and the table each keeps, read by the game's
// own reader.
#pragma once

#include "host/program.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct TableEntry {
    std::string nameCp437;
    int seconds = 0;
    bool operator==(const TableEntry&) const = default;
};

struct GameRules {
    const char* name;       // the program's name, as a recording's program line gives it
    const char* title;      // as the page shows it
    const char* tableFile;  // lower case
    // As the program hands them to the host: its names, the files it reads
    // (dataFiles), the title picture it carries; and its entry point.
    const host::ProgramInfo& (*program)();
    void (*entry)();
    // The ten places of a table file's bytes, read as the game reads them;
    // null: the table of a folder without the file.
    std::vector<TableEntry> (*readTable)(const std::string* bytes);
    // The places as the game writes them and reads them back.
    std::vector<TableEntry> (*rewritten)(const std::vector<TableEntry>& places);
};

const GameRules* findGame(std::string_view name);
const std::vector<const GameRules*>& allGames();

}  // namespace server
