// SPDX-License-Identifier: GPL-3.0-or-later
// The intro as the player sees it, driven headless through scripts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_runner.h"
#include "support/tick_rule.h"

namespace {

using test::CellDump;

// With the clock started at midnight, frame k of the intro is drawn at the
// start of tick k - 1 and stays up until tick k; this is halfway.
std::string frameTime(int frame) {
    // The midpoint keeps the dump about half a tick from both changes, so neither rounding nor the
    // exact moment of redrawing can pick the neighbouring frame. Six decimals give the script the
    // time to the microsecond.
    const int64_t us = (test::firstUsOfTick(frame - 1) + test::firstUsOfTick(frame)) / 2;
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(us) / 1e6);
    return text;
}

// Row and column count from 1. The text is UTF-32 so that one element stands for one cell, umlauts
// and ß included, and its size is also the number of cells it covers.
struct Line {
    int row;
    int column;
    std::u32string text;
};

const Line kLines[] = {
    {3, 19, U"KORVALINX  (C) 1993 Korva Linx Team"},
    {5, 12, U"Sie steuern den gelben Kreis mit der Maus nach links und"},
    {6, 11, U"rechts, um den herabfallenden großen Kreisen auszuweichen."},
    {7, 27, U"Maus unbedingt erforderlich!"},
    {8, 11, U"Drücken Sie Esc, um das Spiel zu beenden, ohne die Besten-"},
    {9, 10, U"liste zu speichern. Drücken Sie die Leertaste, um eine Pause"},
    {10, 12, U"zu machen, dann eine beliebige Taste, um weiterzumachen."},
    {12, 20, U"Weitere Programme erhalten Sie beim Korva Linx Team"},
    {13, 43, U"Musterstraße 1"},
    {14, 43, U"12345 Musterstadt"},
    {17, 12, U"Enter drücken, um anzufangen. Esc drücken, um zu beenden."},
};

// The attributes right after the screen is built, before any animation.
std::array<std::array<uint8_t, 81>, 26> builtAttributes() {
    // One row and one column more than the 25 by 80 screen, so that a[row][column] takes positions
    // counted from 1; index 0 stays unused.
    std::array<std::array<uint8_t, 81>, 26> a{};
    for (auto& row : a) row.fill(0x07);
    // The prompt on row 17 has 57 characters, so it ends in column 68. The glint runs on to column
    // 72, over four cells that begin as 0x07.
    for (int c = 12; c <= 68; ++c) a[17][c] = 0x08;
    return a;
}

// The title word's nine colours in a frame: the first frame starts at 0;
// every later frame starts one lower, wrapping from 1 to 15; along the word
// each cell is one higher, wrapping from 15 to 1.
std::array<uint8_t, 9> titleColours(int frame) {
    int start = 0;
    // Frame 2 is a case of its own, going from 0 to 14. From there it counts down: frame 3 starts
    // at 13, frame 15 at 1 and frame 16 at 15, so 0 never comes back.
    for (int f = 2; f <= frame; ++f) start = f == 2 ? 14 : (start == 1 ? 15 : start - 1);
    std::array<uint8_t, 9> colours{};
    int hue = start;
    for (int i = 0; i < 9; ++i) {
        colours[i] = static_cast<uint8_t>(hue);
        hue = hue <= 14 ? hue + 1 : 1;
    }
    return colours;
}

// Row 17 after `frames` glint steps from a fresh screen, step by step.
std::array<uint8_t, 81> glintRow(int frames) {
    std::array<uint8_t, 81> row = builtAttributes()[17];
    int head = 12;
    for (int f = 0; f < frames; ++f) {
        // Since the head moves one column a step, these three writes leave two white cells, two
        // light grey ones behind them and dark grey after that. With the head at 20, columns 19
        // and 20 are 15, 17 and 18 are 7, and 16 is 8 again.
        row[head - 4] = 8;
        row[head - 2] = 7;
        row[head] = 15;
        // The wrap does nothing to the tail: columns 69 to 72 keep 7, 7, 15, 15 until the next
        // sweep reaches them.
        head = head >= 72 ? 12 : head + 1;
    }
    return row;
}

std::string hexRow(const std::vector<uint8_t>& attributes, int from, int to) {
    std::string s;
    char two[4];
    for (int c = from; c <= to; ++c) {
        std::snprintf(two, sizeof two, "%02X", attributes[c - 1]);
        s += two;
    }
    return s;
}

TEST(IntroScreen, EveryCellOfTheFirstFrame) {
    test::ScratchDir dir;
    auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                    "start 00:00:00\nat " + frameTime(1) + " cells first.txt\n");
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    CellDump dump = test::readCells(dir / "first.txt");
    ASSERT_EQ(dump.rows.size(), 25u);

    std::vector<std::u32string> expected(25, std::u32string(80, U' '));
    for (const Line& line : kLines) expected[line.row - 1].replace(line.column - 1, line.text.size(), line.text);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(dump.rows[r - 1], expected[r - 1]) << "row " << r;

    auto attributes = builtAttributes();
    for (int c = 19; c <= 27; ++c) attributes[3][c] = static_cast<uint8_t>(c - 19);  // column 19 black on black
    // One glint step with the head at column 12 has already happened, writing columns 8, 10 and
    // 12. The values are written out without glintRow, so a mistake in that helper cannot hide
    // here.
    attributes[17][8] = 8;
    attributes[17][10] = 7;
    attributes[17][12] = 15;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            EXPECT_EQ(dump.attribute(r, c), attributes[r][c]) << "row " << r << " column " << c;
}

TEST(IntroScreen, TitleColoursCycleAndTheGlintSweepsAndWraps) {
    test::ScratchDir dir;
    // The head needs 61 frames from column 12 to column 72, so 64 frames cover the wrap and two
    // steps after it.
    constexpr int kFrames = 64;
    std::string script = "start 00:00:00\n";
    for (int f = 1; f <= kFrames; ++f) script += "at " + frameTime(f) + " cells f" + std::to_string(f) + ".txt\n";
    auto result = test::runHeadless(test::Game::Classic, dir.path(), script);
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;

    // The first frames worked out by hand.
    const char* titles[] = {"000102030405060708", "0E0F01020304050607", "0D0E0F010203040506"};
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(hexRow(test::readCells(dir / ("f" + std::to_string(f) + ".txt")).attributes[2], 19, 27),
                  titles[f - 1])
            << "frame " << f;

    for (int f = 1; f <= kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        CellDump dump = test::readCells(dir / ("f" + std::to_string(f) + ".txt"));
        ASSERT_EQ(dump.attributes.size(), 25u);
        std::array<uint8_t, 9> colours = titleColours(f);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(dump.attribute(3, 19 + i), colours[i]) << "column " << 19 + i;
        EXPECT_EQ(dump.attribute(3, 18), 0x07);
        EXPECT_EQ(dump.attribute(3, 28), 0x07);
        std::array<uint8_t, 81> row17 = glintRow(f);
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(dump.attribute(17, c), row17[c]) << "row 17 column " << c;
        EXPECT_EQ(dump.text(17, 12, 5), "Enter") << "the glint changes colours only";
    }

    // The head reaches column 72 in frame 61 and starts again at 12.
    CellDump last = test::readCells(dir / "f61.txt");
    EXPECT_EQ(hexRow(last.attributes[16], 64, 72), "080808080807070F0F");
    CellDump wrapped = test::readCells(dir / "f62.txt");
    EXPECT_EQ(hexRow(wrapped.attributes[16], 8, 14), "080807080F0808");
    EXPECT_EQ(hexRow(wrapped.attributes[16], 66, 72), "08080807070F0F");
    CellDump next = test::readCells(dir / "f63.txt");
    EXPECT_EQ(hexRow(next.attributes[16], 11, 14), "070F0F08");
}

struct KeyCase {
    const char* key;
    bool quits;
};

TEST(IntroScreen, QuitKeysEndTheProgramOthersAreIgnored) {
    const KeyCase cases[] = {
        {"Esc", true}, {"x", true}, {"q", true}, {"F10", true},
        {"X", false},  {"Q", false}, {"F1", false}, {"Tab", false}, {"a", false}, {"Backspace", false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh directory for each key, so an after.txt from an earlier case cannot be mistaken
        // for this one's.
        test::ScratchDir dir;
        auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                        std::string("at 0.5 key ") + c.key + "\nat 1 cells after.txt\n");
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        // The dump is due half a second after the key and is written only if the program is still
        // running then. The exit status cannot tell the cases apart, since it is 0 either way.
        EXPECT_EQ(std::filesystem::exists(dir / "after.txt"), !c.quits);
        if (!c.quits) {
            CellDump dump = test::readCells(dir / "after.txt");
            EXPECT_EQ(dump.text(7, 27, 28), "Maus unbedingt erforderlich!");
        }
    }
}

TEST(IntroScreen, KeysWaitingWhileTheScreenIsBuiltAreDiscarded) {
    test::ScratchDir dir;
    // Esc or q, if taken, would end the program before the dump at 1 s, and Enter would put a run
    // on the screen in place of the intro.
    auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                    "at 0 key Esc\nat 0 key q\nat 0 key Enter\nat 1 cells after.txt\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    ASSERT_TRUE(std::filesystem::exists(dir / "after.txt"));
    CellDump dump = test::readCells(dir / "after.txt");
    EXPECT_EQ(dump.text(17, 12, 5), "Enter");
    // Still the first visit: the glint has moved on once per tick since the start.
    EXPECT_EQ(dump.attribute(17, 12 + 18), 15);
    // Eighteen tick changes fit into the first second, so the head has gone from column 12 to 30;
    // column 31 still dark shows it has gone no further.
    EXPECT_EQ(dump.attribute(17, 12 + 19), 0x08);
}

}  // namespace
