// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of korvalinx and the dispatch loop that passes control from screen
// to screen without nesting.
#include "common/random.h"
#include "common/sound_time.h"
#include "highscores/high_scores.h"
#include "menu/menu.h"
#include "platform/screen.h"
#include "platform/steering.h"
#include "play/play_run.h"
#include "play/run_state.h"
#include "stars/stars.h"

namespace {

ScreenId showHighScoreScreen() {
    clearScreen();
    loadHighScores();
    showHighScores(0);
    waitAnyKey();
    return ScreenId::Menu;
}

ScreenId enterScreen(ScreenId screen) {
    switch (screen) {
        case ScreenId::Menu: return buildMenuScreen();
        case ScreenId::Run: return playRun();
        case ScreenId::ControlsDialog: return controlsDialog();
        case ScreenId::HighScores: return showHighScoreScreen();
        case ScreenId::Help: return showHelp();
        case ScreenId::Info: return showInfo();
    }
    return ScreenId::Menu;
}

}  // namespace

void korvalinxMain() {
    seedRandom(timeOfDay());
    setGraphicsMode();
    controlDevice = mousePresent() ? 3 : 1;
    placeStars();
    randomiseStarSpeeds(3, 1);
    menuIndex = 0;
    resetRunStateForProgramStart();
    // The frame delay is metered by the host's clock, so there is no busy-wait
    // rate to measure here.
    ScreenId screen = ScreenId::Menu;
    for (;;) screen = enterScreen(screen);
}
