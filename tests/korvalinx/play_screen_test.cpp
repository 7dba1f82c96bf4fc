// SPDX-License-Identifier: GPL-3.0-or-later
// The play screen as a run draws it: field, grid, panel, title, level digits
// and clock, read off headless shots.
#include "korvalinx/play_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using play::countIn;
using play::digitPixels;
using play::textAt;
using play::timeline;

std::vector<uint8_t> expectedFieldRow() {
    std::vector<uint8_t> row{26, 30, 25};
    for (int lane = 0; lane < 6; ++lane) {
        row.push_back(22);
        row.insert(row.end(), 24, 0);
    }
    row.insert(row.end(), {26, 30, 25, 21});
    return row;
}

// True when the shot's row y matches `expected` from x = 72, a star (15 with
// a black right neighbour) being allowed where the field is black.
bool fieldRowMatches(const test::Shot& shot, int y, const std::vector<uint8_t>& expected, int skipX0 = -1,
                     int skipX1 = -1) {
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const int x = 72 + i;
        if (x >= skipX0 && x <= skipX1) continue;
        const uint8_t pixel = shot.at(x, y);
        if (pixel == expected[i]) continue;
        const bool star = pixel == 15 && expected[i] == 0 && i + 1 < static_cast<int>(expected.size()) &&
                          expected[i + 1] == 0 && shot.at(x + 1, y) == 0;
        if (!star) return false;
    }
    return true;
}

std::string clockText(int32_t elapsed) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d", elapsed / 60, elapsed % 60);
    return text;
}

class PlayScreenTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
};

TEST_F(PlayScreenTest, SetUpDrawsFieldPanelGaugeAndTitle) {
    const int64_t waitEnd = timeline().setUpWaitEndUs;
    play::RunScript script;
    script.setting("tones tones.txt");
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    script.event(waitEnd - 300000, "shot setup.png");
    play::runScript(dir, script);
    const test::Shot shot = test::readShot(dir / "setup.png");

    // The field: lanes and borders on every row, the grid lines at the
    // program's first offset 0 every 20th row.
    const std::vector<uint8_t> field = expectedFieldRow();
    ASSERT_EQ(field.size(), 157u);
    std::vector<uint8_t> gridRow{26, 30, 25, 22};
    gridRow.insert(gridRow.end(), 149, 8);
    gridRow.insert(gridRow.end(), {26, 30, 25, 21});
    for (int y = 12; y < 200; ++y) {
        const bool ballRow = y >= 171 && y <= 187;
        const bool onGrid = y % 20 == 0;
        EXPECT_TRUE(fieldRowMatches(shot, y, onGrid ? gridRow : field, ballRow ? 136 : -1, ballRow ? 164 : -1))
            << "row " << y;
    }

    // The gauge: frame of colour 30, full green bar inside.
    for (int y = 99; y <= 181; ++y) {
        for (int x = 295; x <= 303; ++x) {
            const bool bar = y >= 100 && y <= 180 && x >= 296 && x <= 302;
            EXPECT_EQ(shot.at(x, y), bar ? 2 : 30) << x << "," << y;
        }
    }

    EXPECT_EQ(textAt(shot, 23, 37, 1, 26), "E");
    EXPECT_EQ(textAt(shot, 2, 32, 5, 26), "Level");
    EXPECT_EQ(textAt(shot, 13, 31, 4, 26), "Zeit");
    EXPECT_EQ(textAt(shot, 15, 30, 5, 29), " 0:00");

    // The title in the 8x14 font; its letters inside x 8..46, y 16..38 carry
    // the diagonal rainbow, the rest stays green.
    struct Word {
        const char* text;
        int row, column;
    };
    for (const Word& word : {Word{"Korva", 1, 1}, Word{"Linx", 2, 2}}) {
        for (int k = 0; word.text[k] != '\0'; ++k) {
            for (int py = 0; py < 14; ++py) {
                for (int px = 0; px < 8; ++px) {
                    const int x = 8 * (word.column + k) + px;
                    const int y = 14 * word.row + py;
                    const uint8_t pixel = shot.at(x, y);
                    if (test::glyphPixel(14, static_cast<uint8_t>(word.text[k]), px, py)) {
                        const bool inBox = x >= 8 && x <= 46 && y >= 16 && y <= 38;
                        EXPECT_EQ(pixel, inBox ? 44 + (x + y) / 2 : 2) << x << "," << y;
                    } else {
                        EXPECT_TRUE(pixel == 0 || pixel == 15) << x << "," << y;
                    }
                }
            }
        }
    }

    // Level 1: a face of colour 96 with a rim of 120, no tens digit.
    EXPECT_EQ(countIn(shot, 96, 263, 35, 286, 69), digitPixels(1));
    EXPECT_EQ(shot.at(282, 40), 96);
    EXPECT_EQ(shot.at(284, 40), 120);
    EXPECT_EQ(shot.at(280, 40), 120);
    EXPECT_EQ(shot.at(270, 36), 0);  // no top segment
    EXPECT_EQ(countIn(shot, 0, 234, 36, 253, 65) + countIn(shot, 15, 234, 36, 253, 65), 20 * 30);

    // Ball at rest in the middle, the first square cut off by the top edge.
    EXPECT_EQ(play::ballXIn(shot), 160);
    const play::SquareSeen square = play::squareIn(shot);
    ASSERT_TRUE(square.found);
    EXPECT_EQ(square.x, 137);
    EXPECT_EQ(square.y, 1);
    EXPECT_EQ(square.hue, 32);

    const std::vector<test::ToneEntry> tones = test::readToneLog(dir / "tones.txt");
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequencyHz, 37);
    EXPECT_EQ(tones[0].units, 6);
    EXPECT_EQ(tones[1].frequencyHz, 3000);
    EXPECT_EQ(tones[1].units, 6);
}

// The grid lines at speed 0.5 from the program's first offset 0, rounded
// half to even, and the drop back to 0 once the offset reaches 20.
TEST_F(PlayScreenTest, GridScrollsHalfARowPerFrameRoundingHalfToEven) {
    struct Phase {
        int frame;
        int firstRow;
    };
    const std::vector<Phase> phases{{1, 0},  {2, 1},   {3, 2},   {4, 2},   {5, 2},   {6, 3}, {7, 4},
                                    {8, 4},  {9, 4},   {10, 5},  {38, 19}, {39, 20}, {40, 0}, {41, 0},
                                    {42, 1}};
    play::RunScript script;
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    for (const Phase& phase : phases) {
        script.event(timeline().frameEndUs(phase.frame), "shot f" + std::to_string(phase.frame) + ".png");
    }
    script.event(timeline().frameEndUs(50), "shot end.png");
    play::runScript(dir, script);

    const std::vector<uint8_t> field = expectedFieldRow();
    for (const Phase& phase : phases) {
        const test::Shot shot = test::readShot(dir / ("f" + std::to_string(phase.frame) + ".png"));
        // Rows 12..170 lie clear of the ball; the square falls through
        // columns 137..162 (its erase blackens the lane line there).
        for (int y = 12; y <= 170; ++y) {
            const bool line = y % 20 == phase.firstRow % 20;
            EXPECT_EQ(countIn(shot, 8, 76, y, 136, y) + countIn(shot, 8, 163, y, 224, y), line ? 123 : 0)
                << "frame " << phase.frame << " row " << y;
            if (!line) {
                EXPECT_TRUE(fieldRowMatches(shot, y, field, 137, 162)) << "frame " << phase.frame << " row " << y;
            }
        }
    }
}

// Higher levels reached by standing at the quit prompt, whose time counts:
// colours move two steps per level, the tens digit appears from 10 and is
// cleared before each new figure from 20 on.
TEST_F(PlayScreenTest, LevelDigitsAndClockAtHigherLevels) {
    const play::Timeline& t = timeline();
    const int64_t firstAnswer = t.setUpWaitEndUs + 335000000;   // level 12
    const int64_t secondPrompt = firstAnswer + 5 * play::kFrameUs;
    const int64_t secondAnswer = t.setUpWaitEndUs + 605000000;  // level 21
    play::RunScript script;
    script.setting("tones tones.txt");
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    script.event(t.frameEndUs(2), "key Esc");
    script.event(firstAnswer, "key n");
    script.event(firstAnswer + 4 * play::kFrameUs, "shot level12.png");
    script.event(secondPrompt, "key Esc");
    script.event(secondAnswer, "key n");
    script.event(secondAnswer + 4 * play::kFrameUs, "shot level21.png");
    play::runScript(dir, script);

    const int32_t runStart = t.runStart();
    {
        const test::Shot shot = test::readShot(dir / "level12.png");
        // Outline 122 - 24 = 98, face 74.
        EXPECT_EQ(countIn(shot, 74, 263, 35, 286, 69), digitPixels(2));
        EXPECT_GT(countIn(shot, 98, 263, 35, 286, 69), 0);
        EXPECT_EQ(countIn(shot, 74, 234, 36, 253, 65), digitPixels(1));
        EXPECT_EQ(shot.at(252, 40), 74);  // segment b of the tens box
        EXPECT_EQ(shot.at(236, 40), 0);   // no segment f
        const int32_t elapsed = play::wholeSecondsAt(firstAnswer + 3 * play::kFrameUs) - runStart;
        EXPECT_EQ(textAt(shot, 15, 30, 5, 29), clockText(elapsed));
    }
    {
        const test::Shot shot = test::readShot(dir / "level21.png");
        // Outline 80, face 56; the tens box holds a clean 2 with nothing of
        // the 1 that stood there.
        EXPECT_EQ(countIn(shot, 56, 263, 35, 286, 69), digitPixels(1));
        EXPECT_GT(countIn(shot, 80, 263, 35, 286, 69), 0);
        EXPECT_EQ(countIn(shot, 56, 234, 36, 253, 65), digitPixels(2));
        EXPECT_EQ(countIn(shot, 74, 234, 36, 253, 65), 0);
        EXPECT_EQ(shot.at(252, 60), 0);  // segment c of the old 1 is gone
        const int32_t elapsed = play::wholeSecondsAt(secondAnswer + 3 * play::kFrameUs) - runStart;
        EXPECT_EQ(textAt(shot, 15, 30, 5, 29), clockText(elapsed));
        EXPECT_EQ(elapsed / 60, 10);
    }
    // Each rise sounds the level's two tones.
    const std::vector<test::ToneEntry> tones = test::readToneLog(dir / "tones.txt");
    EXPECT_EQ(play::tonesOf(tones, 37, 6).size(), 3u);
    EXPECT_EQ(play::tonesOf(tones, 3000, 6).size(), 3u);
}

struct LongRunCase {
    int64_t promptSeconds;  // time spent at the quit prompt
    int level;              // the level that time reaches
};

void PrintTo(const LongRunCase& c, std::ostream* out) { *out << c.promptSeconds << " s at the prompt"; }

class LongRunTest : public ::testing::TestWithParam<LongRunCase> {};

// Minutes from 100 on grow to the left of column 30; the time stops at 32767
// seconds; from level 100 on the last two digits are shown.
TEST_P(LongRunTest, ClockAndLevelStayReadable) {
    const LongRunCase& c = GetParam();
    const play::Timeline& t = timeline();
    const int64_t answer = t.setUpWaitEndUs + c.promptSeconds * 1000000;
    test::ScratchDir dir;
    play::RunScript script;
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    script.event(t.frameEndUs(2), "key Esc");
    script.event(answer, "key n");
    script.event(answer + 6 * play::kFrameUs, "shot long.png");
    play::runScript(dir, script);

    const test::Shot shot = test::readShot(dir / "long.png");
    const int32_t elapsed =
        std::min<int32_t>(play::wholeSecondsAt(answer + 5 * play::kFrameUs) - t.runStart(), 32767);
    ASSERT_EQ(elapsed / 30 + 1, c.level);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%3d:%02d", elapsed / 60, elapsed % 60);
    EXPECT_EQ(textAt(shot, 15, 29, 6, 29), clock);
    const uint8_t face = static_cast<uint8_t>(122 - 2 * c.level - 24);
    EXPECT_EQ(countIn(shot, face, 263, 35, 286, 69), digitPixels(c.level % 10));
    EXPECT_EQ(countIn(shot, face, 234, 36, 253, 65), digitPixels(c.level / 10 % 10));
}

// 6005 s: minutes 100, level 201 shown as 01; 33000 s: the time stops at
// 32767 s (546:07), level 1093 shown as 93.
INSTANTIATE_TEST_SUITE_P(PromptTimes, LongRunTest,
                         ::testing::Values(LongRunCase{6005, 201}, LongRunCase{33000, 1093}),
                         [](const auto& param) { return "level" + std::to_string(param.param.level); });

}  // namespace
