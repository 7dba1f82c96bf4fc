// SPDX-License-Identifier: GPL-3.0-or-later
#include "highscores/high_score_parts.h"

// Holds the shared table and the rule by which a run gets its place. A new run overwrites the last
// place and then moves up past shorter ones, which relies on the entries standing in descending
// order of time.
HighScoreTable highScores;

namespace {

void setBlankEntry(HighScoreEntry& entry, int16_t seconds) {
    for (uint8_t& byte : entry.name) byte = ' ';
    entry.nameLength = kHighScoreNameLength;
    entry.seconds = seconds;
}

}  // namespace

void setDefaultHighScores(HighScoreTable& table) {
    for (HighScoreEntry& entry : table.place) setBlankEntry(entry, kDefaultHighScoreSeconds);
}

int16_t insertHighScore(HighScoreTable& table, int16_t seconds) {
    // An equal time does not qualify: against the default 10 seconds in place 10, a run needs at
    // least 11.
    if (seconds <= table.place[kHighScorePlaces - 1].seconds) return 0;
    setBlankEntry(table.place[kHighScorePlaces - 1], seconds);
    int16_t newPlace = kHighScorePlaces;
    // Walk up past every shorter run; an equal time stays above the new one.
    for (int i = kHighScorePlaces - 2; i >= 0; --i) {
        if (table.place[i].seconds >= seconds) break;
        table.place[i + 1] = table.place[i];
        setBlankEntry(table.place[i], seconds);
        newPlace = static_cast<int16_t>(i + 1);
    }
    return newPlace;
}
