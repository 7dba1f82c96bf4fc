// SPDX-License-Identifier: GPL-3.0-or-later
// The menu screen: title, credit line, the six entries and the square marker
// beside the highlighted one.
#include "menu/menu.h"
#include "platform/screen.h"
#include "play/run_state.h"
#include "play/sprites.h"
#include "stars/stars.h"

// Draws the menu screen and runs its key loop until an entry is chosen, then answers with the
// ScreenId that the dispatch loop enters next. menuIndex ties the steps together: it places the
// marker, picks the highlighted label and selects the case in runMenuEntry. It is not reset on
// entry, so coming back from another screen finds the same entry highlighted.
int16_t menuIndex = 0;

namespace {

constexpr int kMenuEntries = 6;
constexpr int16_t kLabelColour = 25;
constexpr int16_t kHighlightColour = 31;

const char* const menuLabels[kMenuEntries] = {
    "Spiel starten", "Steuerung", "Bestenliste zeigen", "Hilfe zeigen", "Informationen", "Spiel beenden",
};

void drawLabel(int16_t entry, int16_t colour) {
    writeText(static_cast<int16_t>(9 + 2 * entry), 14, colour, menuLabels[entry]);
}

void drawMarker() {
    // Wipes columns 75..100 of rows 65..165, which covers the marker at all six entries, since the
    // square reaches 10 rows either side of y = 75..155.
    for (int32_t k = 0; k <= 100; ++k) fillPixelRun(20875 + 320 * k, 0, 26);
    square.hue = static_cast<int16_t>(32 + 4 * menuIndex);
    square.y = static_cast<int16_t>(75 + 16 * menuIndex);
    // With square.step at 0 this redraws the square without moving it; buildMenuScreen sets that
    // before the first call.
    stepSquare();
}

// Polls instead of blocking so that the stars keep moving.
Keystroke waitMenuKey() {
    Keystroke key;
    while (key.empty()) {
        stepStars(3, 1);
        key = readKey();
    }
    return key;
}

}  // namespace

void waitAnyKey() {
    while (readKey().empty()) stepStars(3, 1);
}

ScreenId buildMenuScreen() {
    clearScreen();
    square.x = 75;
    square.hue = 32;
    square.step = 0;
    showTitle();
    writeText(23, 11, 2, "(C) 2026 Korva Linx Team");
    for (int16_t i = 0; i < kMenuEntries; ++i) drawLabel(i, kLabelColour);
    flushKeys();
    for (;;) {
        drawLabel(menuIndex, kHighlightColour);
        drawMarker();
        const Keystroke key = waitMenuKey();
        // Must come before menuIndex changes, or the old entry would stay highlighted.
        drawLabel(menuIndex, kLabelColour);
        if (key.isExtended(scan::kDown) || key.isChar(keycode::kTab) || key.isChar(keycode::kBlank)) {
            menuIndex = static_cast<int16_t>(menuIndex == kMenuEntries - 1 ? 0 : menuIndex + 1);
        } else if (key.isExtended(scan::kUp)) {
            menuIndex = static_cast<int16_t>(menuIndex == 0 ? kMenuEntries - 1 : menuIndex - 1);
        } else if (key.isExtended(scan::kHome)) {
            menuIndex = 0;
        } else if (key.isExtended(scan::kEnd)) {
            menuIndex = kMenuEntries - 1;
        } else if (isQuitKey(key)) {
            quitProgram();
        } else if (key.isChar(keycode::kEnter)) {
            return runMenuEntry();
        }
    }
}

ScreenId runMenuEntry() {
    switch (menuIndex) {
        case 0:
            clearScreen();
            randomiseStarSpeeds(1, 1);
            return ScreenId::Run;
        case 1: return ScreenId::ControlsDialog;
        case 2: return ScreenId::HighScores;
        case 3: return ScreenId::Help;
        case 4: return ScreenId::Info;
        default: quitProgram();
    }
}
