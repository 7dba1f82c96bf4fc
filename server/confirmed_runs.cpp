// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/confirmed_runs.h"

namespace server {

bool findConfirmedRuns(const GameRules& game, const std::optional<std::string>& initial,
                       const std::vector<std::string>& saves, std::vector<ConfirmedRun>& runs, std::string& reason) {
    runs.clear();
    // The table before each save, as the save itself read and rewrote it
    // (a name the file cannot carry comes back changed, in every place).
    std::vector<TableEntry> before = game.rewritten(game.readTable(initial ? &*initial : nullptr));
    bool fileExisted = initial.has_value();
    for (size_t s = 0; s < saves.size(); ++s) {
        const std::vector<TableEntry> after = game.readTable(&saves[s]);
        size_t place = 0;
        while (place < after.size() && after[place] == before[place]) ++place;
        if (place == after.size()) {
            // Nothing differs: only a new list, whose place 1 the run takes
            // whatever it is, can look like the list of a folder without one.
            if (fileExisted) {
                reason = "save " + std::to_string(s + 1) + " of " + game.tableFile + " puts no run into it";
                return false;
            }
            place = 0;
        }
        for (size_t below = place + 1; below < after.size(); ++below) {
            if (!(after[below] == before[below - 1])) {
                reason = "save " + std::to_string(s + 1) + " of " + game.tableFile +
                         " is not the table before with one run put in";
                return false;
            }
        }
        runs.push_back(ConfirmedRun{after[place].nameCp437, after[place].seconds});
        before = after;
        fileExisted = true;
    }
    return true;
}

}  // namespace server
