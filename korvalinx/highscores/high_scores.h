// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the ten best runs, its file korvalin.bst, the table screen and
// name entry.
#pragma once

#include <cstdint>

inline constexpr int kHighScorePlaces = 10;
inline constexpr int kHighScoreNameLength = 10;

struct HighScoreEntry {
    uint8_t name[kHighScoreNameLength];  // code page 437 bytes
    uint8_t nameLength;                  // 10 once stored; 0..10 while typing
    int16_t seconds;
};

struct HighScoreTable {
    HighScoreEntry place[kHighScorePlaces];  // place[0] is place 1
};

extern HighScoreTable highScores;

// Fills highScores from korvalin.bst, or with the default table when there is
// no readable file. Never writes.
void loadHighScores();
// Puts run (its name confirmed) into korvalin.bst as the file is at this
// moment, by the rule of places, and leaves the table as saved in
// highScores; a file that exists but cannot be read is never replaced (the
// table shown was the default one). Returns false when nothing was saved:
// the file could not be written (the old file is then whole), or it changed
// since it was loaded and the run no longer earns a place in it. One line on
// standard error then says why.
bool saveHighScores(const HighScoreEntry& run);
// Draws the table; place 1..10 is highlighted, any other value none.
void showHighScores(int16_t highlightPlace);
// After a run: enters it when it beats place 10 and takes the player's name.
void enterHighScore(int16_t seconds);
