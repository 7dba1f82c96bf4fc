// SPDX-License-Identifier: GPL-3.0-or-later
// Whole classic runs through the program itself: intro, run, list, intro.
#include "support/game_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each unused place is two lines, the name and then the score, both ended by CR LF.
std::string defaultPlaces(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "...\r\n 0 \r\n";
    return bytes;
}

// Asks for text from two rows, the prompt and the instructions, so one row alone is not enough.
bool showsIntro(const test::CellDump& cells) {
    return cells.text(17, 12, 5) == "Enter" && cells.text(5, 12, 11) == "Sie steuern";
}

TEST(ClassicCycle, EnterPlaysARunIntoTheListAndBackToTheIntro) {
    test::ScratchDir dir;
    // The player never moves: the first circle hits within three seconds.
    auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                    "tones tones.txt\n"
                                    "at 0.5 key Enter\n"
                                    "at 5 type Anna\n"
                                    "at 5 key Enter\n"
                                    "at 6 key x\n"
                                    "at 6.5 cells intro.txt\n"
                                    "at 7 key Esc\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    std::string list = test::readFile(dir / "korva.bst");
    EXPECT_EQ(list.rfind("Anna\r\n", 0), 0u);
    // The score is the difference of two whole-second readings of the clock, one clock step apart,
    // so it is 0 or 1 according to where in a second the loop began.
    EXPECT_TRUE(list == "Anna\r\n 0 \r\n" + defaultPlaces(9) || list == "Anna\r\n 1 \r\n" + defaultPlaces(9)) << list;
    EXPECT_TRUE(showsIntro(test::readCells(dir / "intro.txt")));

    auto tones = test::readToneLog(dir / "tones.txt");
    // Two tones of the level beep and 51 of the crash, whose sweep counts from 50 down to 0.
    ASSERT_EQ(tones.size(), 2u + 51u);
    // The level beep as the run's screen is built, then the crash.
    EXPECT_EQ(tones[0].frequencyHz, 500);
    EXPECT_EQ(tones[1].frequencyHz, 1000);
    EXPECT_EQ(tones[0].timeMs, tones[1].timeMs);
    // The set-up waits 18 ticks, about 989 ms, and the hit comes 80 passes of 20 ms later,
    // together about 2589 ms.
    EXPECT_GT(tones[2].timeMs, tones[0].timeMs + 2500);
    EXPECT_LT(tones[2].timeMs, tones[0].timeMs + 2700);
    EXPECT_EQ(tones.back().frequencyHz, 38);
}

TEST(ClassicCycle, EscDuringARunGoesStraightBackToTheIntro) {
    test::ScratchDir dir;
    // One place instead of the ten the program writes, so any rewriting of the list would show.
    test::writeFile(dir / "korva.bst", "Otto\r\n 7 \r\n");
    auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                    "tones tones.txt\n"
                                    "at 0.5 key Space\n"
                                    "at 1.5 key Esc\n"
                                    "at 2 cells intro.txt\n"
                                    "at 2.5 key Esc\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(showsIntro(test::readCells(dir / "intro.txt")));
    EXPECT_EQ(test::readFile(dir / "korva.bst"), "Otto\r\n 7 \r\n");
    EXPECT_EQ(test::readToneLog(dir / "tones.txt").size(), 2u) << "only the level beep";
}

}  // namespace
