// SPDX-License-Identifier: GPL-3.0-or-later
// Name entry after a run: the new place is shown highlighted and the player
// types a name into its row under a flashing cursor.
#include "highscores/high_score_parts.h"
#include "platform/screen.h"
#include "stars/stars.h"

namespace {

constexpr int16_t kNameColumn = 13;
constexpr int16_t kNameColour = 30;
constexpr int16_t kFirstCursorColour = 16;
constexpr int16_t kLastCursorColour = 31;
constexpr uint8_t kQuote = 34;
constexpr uint8_t kLastNameCharacter = 253;
// The row under the table (rows 9 to 18), above the credit line.
constexpr int16_t kSaveFailureRow = 20;
constexpr int16_t kSaveFailureColumn = 5;
constexpr int16_t kSaveFailureColour = 40;  // the standard palette's red
// About 4 s, as long as the star steps of the entry loop take.
constexpr int16_t kSaveFailureShownSteps = 400;

void drawName(int16_t row, const HighScoreEntry& entry) {
    writeTextBytes(row, kNameColumn, kNameColour, entry.name, entry.nameLength);
}

// The player started from the desktop sees no standard error: the table
// screen itself says that the name was not kept, long enough to be read,
// before the menu comes back.
void showSaveFailure(int16_t row, const HighScoreEntry& entry) {
    writeText(row, kNameColumn, 0, "           ");
    drawName(row, entry);
    writeText(kSaveFailureRow, kSaveFailureColumn, kSaveFailureColour, "Bestenliste nicht gespeichert!");
    for (int16_t step = 0; step < kSaveFailureShownSteps; ++step) stepStars(3, 1);
}

}  // namespace

bool isNameCharacter(uint8_t code) {
    return code >= keycode::kBlank && code <= kLastNameCharacter && code != kQuote;
}

NameKeyEffect applyNameKey(HighScoreEntry& entry, const Keystroke& key) {
    if (key.isChar(keycode::kBackspace) || key.isExtended(scan::kLeft)) {
        if (entry.nameLength > 0) --entry.nameLength;
        return NameKeyEffect::Erased;
    }
    if (key.isChar(keycode::kEsc)) return NameKeyEffect::Cancelled;
    if (key.isChar(keycode::kEnter)) {
        if (entry.nameLength == 0) return NameKeyEffect::Cancelled;
        while (entry.nameLength < kHighScoreNameLength) entry.name[entry.nameLength++] = keycode::kBlank;
        return NameKeyEffect::Confirmed;
    }
    if (key.length == 1 && isNameCharacter(key.bytes[0])) {
        if (entry.nameLength < kHighScoreNameLength) entry.name[entry.nameLength++] = key.bytes[0];
        return NameKeyEffect::Typed;
    }
    return NameKeyEffect::None;
}

void stepCursorColour(int16_t& colour, int16_t& direction) {
    colour = static_cast<int16_t>(colour + direction);
    if (colour == kLastCursorColour) direction = -1;
    if (colour == kFirstCursorColour) direction = 1;
}

void enterHighScore(int16_t seconds) {
    loadHighScores();
    const int16_t newPlace = insertHighScore(highScores, seconds);
    if (newPlace == 0) return;
    showHighScores(newPlace);
    HighScoreEntry& entry = highScores.place[newPlace - 1];
    entry.nameLength = 0;
    flushKeys();
    const int16_t row = static_cast<int16_t>(8 + newPlace);
    int16_t cursorColour = kFirstCursorColour;
    int16_t cursorDirection = 1;
    for (;;) {
        writeText(row, static_cast<int16_t>(kNameColumn + entry.nameLength), cursorColour, "_");
        stepStars(3, 1);
        stepCursorColour(cursorColour, cursorDirection);
        switch (applyNameKey(entry, readKey())) {
            case NameKeyEffect::None: break;
            case NameKeyEffect::Erased:
                writeText(row, kNameColumn, 0, "           ");
                drawName(row, entry);
                break;
            case NameKeyEffect::Typed: drawName(row, entry); break;
            case NameKeyEffect::Cancelled: return;
            case NameKeyEffect::Confirmed: {
                // The game goes on either way. The save may move the run's
                // entry, or drop it: the entry is kept as typed.
                const HighScoreEntry run = entry;
                if (!saveHighScores(run)) showSaveFailure(row, run);
                return;
            }
        }
    }
}
