// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the high-score operations that work without screen, keyboard
// or disk: the table rules, the file image and the row texts.
#pragma once

#include "common/keystroke.h"
#include "highscores/high_scores.h"

#include <cstddef>
#include <cstdint>

// ---- The table (high_score_table.cpp)

inline constexpr int16_t kDefaultHighScoreSeconds = 10;

// Ten places of 10 blanks and 10 seconds.
void setDefaultHighScores(HighScoreTable& table);

// Puts a run of `seconds` below every entry with the same or a longer time;
// the old place 10 drops out. Returns the new place 1..10, or 0 (table
// unchanged) when the run does not beat place 10. The new entry's name is 10
// blanks.
int16_t insertHighScore(HighScoreTable& table, int16_t seconds);

// ---- The file image (high_score_format.cpp, high_score_parse.cpp)

inline constexpr const char* kHighScoreFileName = "korvalin.bst";
// One line: quote, 10 name bytes, quote, comma, up to 6 characters, CR LF.
inline constexpr int32_t kHighScoreLineMaxBytes = 21;
inline constexpr int32_t kHighScoreFileMaxBytes = kHighScorePlaces * kHighScoreLineMaxBytes;
// Bytes of a file beyond this are treated as lying past its end.
inline constexpr size_t kHighScoreReadCapBytes = size_t{1} << 20;

// Writes the ten lines of the file into out (room for kHighScoreFileMaxBytes)
// and returns their length. A double quote in a name is written as an
// apostrophe, because the quote could not be read back.
int32_t formatHighScores(const HighScoreTable& table, uint8_t* out);

// Reads a file image into table. Accepts what formatHighScores writes and
// hand-edited lines; places the bytes do not reach get the default entry.
// Every name is held at exactly 10 characters (padded with blanks or cut).
// Reads no byte outside bytes[0..length).
void parseHighScores(const uint8_t* bytes, size_t length, HighScoreTable& table);

// ---- The table screen (high_score_screen.cpp)

inline constexpr int32_t kHighScoreRowMaxBytes = 32;
inline constexpr const char* kHighScoreCreditLine = "Korva Linx Team '26";

// The row text of one place, e.g. " 1 - Anna       1:35  4"; returns its length.
// out needs room for kHighScoreRowMaxBytes.
int32_t formatHighScoreRow(int16_t place, const HighScoreEntry& entry, uint8_t* out);

// ---- Name entry (name_entry.cpp)

// What one keystroke did to the name being typed.
enum class NameKeyEffect : uint8_t {
    None,       // not an accepted key: nothing to draw
    Erased,     // backward delete or Left: erase the field, draw the name
    Typed,      // a name character (ignored when the name is full): draw the name
    Cancelled,  // Esc, or Enter on an empty name: leave without saving
    Confirmed,  // Enter on a name: padded to 10 characters, to be saved
};

// Whether a typed character may go into a name: 32..253, except the double
// quote, which the file cannot carry.
bool isNameCharacter(uint8_t code);

// Applies one keystroke to the name of entry (0..10 characters).
NameKeyEffect applyNameKey(HighScoreEntry& entry, const Keystroke& key);

// The cursor runs through the grey ramp 16..31 and back, one step a pass.
void stepCursorColour(int16_t& colour, int16_t& direction);
