// SPDX-License-Identifier: GPL-3.0-or-later
// A recording made by an earlier version, whose clock ticked at another
// rate, is still a script: it plays to its end and writes its final shot.
// It is replayed exactly (the same screens at the same times) only by the
// version that made it.
#include "support/game_runner.h"

#include <gtest/gtest.h>

namespace {

// As the window's recorder writes a session: its settings, then the input
// at the machine times it reached the game.
const char* const kEarlierRecording =
    "# A session of korvalinx, recorded in its window.\n"
    "# Played again with: korvalinx --headless session.txt\n"
    "start 14:07:31\n"
    "mouse yes\n"
    "joystick yes\n"
    "at 0.612004 key Enter\n"
    "at 1.405217 mouse 420\n"
    "at 2.310950 joystick 101\n"
    "at 2.980113 key Esc\n"
    "at 3.511870 key j\n"
    "at 5.204336 shot session.png\n"
    "at 5.204336 close\n";

TEST(EarlierRecording, PlaysToItsEndAsAScript) {
    for (test::Game game : {test::Game::Korvalinx, test::Game::Classic}) {
        test::ScratchDir dir;
        const test::RunResult result = test::runHeadless(game, dir.path(), kEarlierRecording);
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_EQ(result.errorOutput, "");
        const test::Shot shot = test::readShot(dir / "session.png");
        EXPECT_GT(shot.width, 0);
    }
}

}  // namespace
