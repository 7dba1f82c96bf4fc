// SPDX-License-Identifier: GPL-3.0-or-later
// The help and info screens: heading, rule, subtitle and text in their fonts,
// and the way back to the menu.
#include <gtest/gtest.h>

#include "support/game_runner.h"
#include "support/shot_text.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t kStar = 15;

// Glyph pixels in the colour, every other pixel of the cells black or a star;
// pixel row `skipY` is not looked at.
// The pixel rows that hold any pixel of the colour.
std::pair<int, int> rowsOfColour(const test::Shot& shot, uint8_t colour) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < 200; ++y) {
        if (shot.count(colour, 0, y, 319, y) == 0) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

struct Line {
    int row;
    int column;
    uint8_t colour;
    const char* text;
};

const std::vector<Line> kHelpLines = {
    {8, 1, 27, "Steuere die gr\x81ne Kugel nach links und"},
    {9, 5, 27, "rechts, um den herabfallenden"},
    {10, 8, 27, "Quadraten auszuweichen!"},
    {11, 4, 27, "Die Kugel kann mit der Maus, dem"},
    {12, 2, 27, "Joystick oder der Tastatur gesteuert"},
    {13, 2, 27, "werden. Auf der Tastatur m\x81ssen die"},
    {14, 1, 27, "beiden Umschalttasten (Shift) benutzt"},
    {15, 16, 27, "werden!"},
    {17, 5, 31, "Versuche, so lange wie m\x94glich"},
    {18, 13, 31, "durchzuhalten!"},
    {20, 1, 29, "Jede halbe Minute werden die Quadrate"},
    {21, 10, 29, "deutlich schneller!"},
    {23, 15, 2, "Viel Spa\xE1!"},
};

struct ScreenCase {
    const char* name;
    int menuEntry;
    const char* heading;
    int subtitleCellHeight;
    int subtitleTop;
    int subtitleBottom;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

const ScreenCase kScreens[] = {
    {"help", 3, "Hilfe", 14, 42, 55},
    {"info", 4, "Info", 16, 48, 63},
};

// Moves the menu to the entry, opens it, shots it, then presses `key`.
std::string screenScript(int entry, const std::string& key) {
    std::string script;
    for (int i = 0; i < entry; ++i) script += "at 0.2 key Down\n";
    script += "at 0.3 key Enter\nat 0.5 shot screen.png\n";
    script += "at 0.6 key " + key + "\nat 0.8 shot back.png\n";
    return script;
}

class HelpInfoScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(HelpInfoScreen, HeadingRuleAndSubtitleInTheirFontsAndRows) {
    const ScreenCase& c = GetParam();
    test::ScratchDir dir;
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), screenScript(c.menuEntry, "Esc")).exitStatus, 0);
    const test::Shot shot = test::readShot(dir / "screen.png");

    // The heading in the 8x16 font at pixel rows 16..31, from x = 144; the
    // rule at row 30 runs through it across the full width.
    EXPECT_TRUE(test::drawnText(shot, 16, 1, 18, 76, c.heading, 30));
    const auto [headingTop, headingBottom] = rowsOfColour(shot, 76);
    EXPECT_GE(headingTop, 16);
    EXPECT_LE(headingBottom, 29);
    EXPECT_EQ(shot.count(125, 0, 30, 319, 30), 320);
    EXPECT_EQ(rowsOfColour(shot, 125), std::make_pair(30, 30));

    EXPECT_TRUE(test::drawnText(shot, c.subtitleCellHeight, 3, 15, 40, "Korva Linx"));
    const auto [top, bottom] = rowsOfColour(shot, 40);
    EXPECT_GE(top, c.subtitleTop);
    EXPECT_LE(bottom, c.subtitleBottom);
}

TEST(HelpScreen, TextLinesInThe8x8Font) {
    test::ScratchDir dir;
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), screenScript(3, "Esc")).exitStatus, 0);
    const test::Shot shot = test::readShot(dir / "screen.png");
    for (const Line& line : kHelpLines) {
        EXPECT_TRUE(test::drawnText(shot, 8, line.row, line.column, line.colour, line.text));
    }
}

// The info lines are centred: a line of n characters starts at column
// (40 - n) / 2.
TEST(InfoScreen, TextLinesCentredWithTheirLengthsAndColours) {
    struct InfoLine {
        int row;
        int length;
        uint8_t colour;
    };
    const InfoLine lines[] = {{9, 34, 2}, {13, 36, 28}, {14, 18, 28}, {15, 32, 28}, {19, 14, 25}, {20, 30, 25}};
    test::ScratchDir dir;
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), screenScript(4, "Esc")).exitStatus, 0);
    const test::Shot shot = test::readShot(dir / "screen.png");
    for (const InfoLine& line : lines) {
        SCOPED_TRACE("row " + std::to_string(line.row));
        const int y0 = 8 * line.row;
        const int first = (40 - line.length) / 2;
        const int last = first + line.length - 1;
        // Every pixel of the row's cells is black, a star or the line's colour,
        // and the first and last cells carry a glyph.
        for (int x = 0; x < 320; ++x) {
            for (int y = y0; y < y0 + 8; ++y) {
                const uint8_t pixel = shot.at(x, y);
                const bool inLine = x >= 8 * first && x < 8 * (last + 1);
                EXPECT_TRUE(pixel == 0 || pixel == kStar || (inLine && pixel == line.colour))
                    << "pixel (" << x << ", " << y << ") is " << int{pixel};
            }
        }
        EXPECT_GT(shot.count(line.colour, 8 * first, y0, 8 * first + 7, y0 + 7), 0);
        EXPECT_GT(shot.count(line.colour, 8 * last, y0, 8 * last + 7, y0 + 7), 0);
    }
    EXPECT_TRUE(test::drawnText(shot, 8, 19, 13, 25, "Grafikroutinen"));
}

INSTANTIATE_TEST_SUITE_P(Screens, HelpInfoScreen, ::testing::ValuesIn(kScreens),
                         [](const auto& param) { return std::string(param.param.name); });

const char* const kMenuLabels[] = {
    "Spiel starten", "Steuerung", "Bestenliste zeigen", "Hilfe zeigen", "Informationen", "Spiel beenden",
};

void expectMenuWithEntry(const test::Shot& shot, int entry) {
    EXPECT_EQ(shot.count(76, 0, 0, 319, 199), 0) << "the heading is gone";
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(test::drawnText(shot, 8, 9 + 2 * i, 14, i == entry ? 31 : 25, kMenuLabels[i]));
        const int y = 75 + 16 * i;
        const int markerPixels = 26 - shot.count(0, 75, y, 100, y) - shot.count(kStar, 75, y, 100, y);
        EXPECT_EQ(markerPixels > 0, i == entry) << "marker beside entry " << i;
    }
}

struct ReturnCase {
    const char* name;
    int menuEntry;
    const char* key;
};

void PrintTo(const ReturnCase& c, std::ostream* out) { *out << c.name; }

// Keys that would move the highlight or end the program, had they reached
// the menu.
const ReturnCase kReturns[] = {
    {"help_Esc", 3, "Esc"},   {"help_Enter", 3, "Enter"}, {"help_letter", 3, "a"},
    {"help_Down", 3, "Down"}, {"info_Esc", 4, "Esc"},     {"info_F10", 4, "F10"},
    {"info_Q", 4, "Q"},       {"info_Up", 4, "Up"},       {"info_Space", 4, "Space"},
};

class HelpInfoReturn : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(HelpInfoReturn, AnyKeyGoesBackToTheMenuWithTheSameEntry) {
    const ReturnCase& c = GetParam();
    test::ScratchDir dir;
    const test::RunResult result =
        test::runHeadless(test::Game::Korvalinx, dir.path(), screenScript(c.menuEntry, c.key));
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    expectMenuWithEntry(test::readShot(dir / "back.png"), c.menuEntry);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpInfoReturn, ::testing::ValuesIn(kReturns),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HelpInfoReturn, KeyTypedAheadEndsTheScreenAtOnce) {
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        std::string script;
        for (int i = 0; i < screen.menuEntry; ++i) script += "at 0.2 key Down\n";
        script += "at 0.3 key Enter\nat 0.3 key x\nat 0.5 shot back.png\n";
        test::ScratchDir dir;
        ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), script).exitStatus, 0);
        expectMenuWithEntry(test::readShot(dir / "back.png"), screen.menuEntry);
    }
}

}  // namespace
