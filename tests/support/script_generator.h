// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random scripts for long headless runs: keystrokes, SHIFT changes,
// mouse and joystick moves, shaped like a player's sessions (menu tours,
// runs with steering, name entry) so that every screen is reached, with
// progress shots that tell afterwards how far a run got.
#pragma once

#include "support/game_runner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// How Enter may appear in a script.
enum class EnterKeys {
    Free,              // anywhere
    None,              // never
    AfterBackspaces,   // only right after ten Backspaces at the same instant,
                       // so that a name being typed is always empty again
};

struct ScriptPlan {
    Game game = Game::Korvalinx;
    int events = 100000;      // input events (keys, type lines, SHIFT, mouse, joystick)
    // The share of keys that could end the program from its resting screen
    // (Esc, F10, the quit letters; in korvalinx also Enter, which ends it on
    // "Spiel beenden") that is kept; the others are left out or made safe.
    double quitKeyShare = 1.0;
    EnterKeys enter = EnterKeys::Free;
    int eventsPerProgressShot = 100;
    std::string toneLog;  // when not empty: every tone request is logged there
};

struct GeneratedScript {
    std::string text;
    int events = 0;
    int64_t endMs = 0;  // time of the last line
    // Progress shot k (1-based) is written after eventsBefore[k - 1] input
    // events; quitKeysBefore[k - 1] of those were keys that could end the
    // program.
    std::vector<int> eventsBefore;
    std::vector<int> quitKeysBefore;
    int quitKeys = 0;  // in the whole script
    int enterKeys = 0;
};

// The file name of progress shot k.
std::string progressShotName(int k);

// The same seed and plan give the same script, always.
GeneratedScript generateScript(uint32_t seed, const ScriptPlan& plan);

}  // namespace test
