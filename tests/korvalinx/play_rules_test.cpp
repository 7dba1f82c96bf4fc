// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of play that need no clock: hit test, level and clock rule, and
// the drawings of ball, square and digits straight in the frame buffer.
#include "host/host.h"
#include "host/pc/machine.h"
#include "play/play_loop.h"
#include "play/play_screen.h"
#include "play/run_state.h"
#include "play/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks the game rules as plain function calls, then checks drawings by reading pixels back from
// the emulated 320-column frame buffer. The rule tests are tables of inputs and expected results.
// The drawing tests share a fixture that starts each one in a freshly set 256-colour mode. They
// put a position in the globals `run` or `square`, call a draw or step function and compare
// colours. Where erasing matters, the background is first painted in a non-black colour, because
// black on black would prove nothing.
TEST(HitTestRule, SquareHitsWhereTheBoxesOverlap) {
    struct Case {
        int16_t x, y, ballX;
        bool hit;
    };
    // With ballX 160 the ball covers columns 140..160 and rows 171..187, and a square covers
    // x..x+25 and y-10..y+10. Touching by one pixel counts: x 115 ends at column 140 and hits, x
    // 114 ends at 139 and misses; y 161 reaches row 171, y 160 only 170.
    const Case cases[] = {
        {137, 160, 160, false}, {137, 161, 160, true}, {137, 197, 160, true}, {137, 198, 160, false},
        {114, 180, 160, false}, {115, 180, 160, true}, {160, 180, 160, true}, {161, 180, 160, false},
        {45, 170, 90, true},    {44, 170, 90, false},  {205, 170, 230, true}, {230, 190, 230, true},
        {231, 190, 230, false}, {137, -5, 160, false}, {137, 1000, 160, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(squareHitsBall(c.x, c.y, c.ballX), c.hit) << "x " << c.x << " y " << c.y << " ballX " << c.ballX;
    }
}

TEST(ClockRule, LevelsGridSpeedsAndTheTimeLimits) {
    struct Case {
        int16_t seconds;
        int16_t level;
        float gridSpeed;
    };
    // A level lasts 30 seconds, so 29 s gives 29 / 30 + 1 = 1 and 30 s gives 2. Grid speed gains
    // 0.1 per level and stays at 1.0 from level 6 on.
    const Case cases[] = {
        {0, 1, 0.5f},    {29, 1, 0.5f},   {30, 2, 0.6f},    {59, 2, 0.6f},   {60, 3, 0.7f},
        {90, 4, 0.8f},   {120, 5, 0.9f},  {149, 5, 0.9f},   {150, 6, 1.0f},  {600, 21, 1.0f},
        {32767, 1093, 1.0f},
    };
    for (const Case& c : cases) {
        const int16_t level = levelForSeconds(c.seconds);
        EXPECT_EQ(level, c.level) << c.seconds << " s";
        // Compared without a tolerance, so even a last-bit change in how the speed is computed
        // fails here.
        EXPECT_EQ(gridSpeedForLevel(level), c.gridSpeed) << "level " << level;
    }
    EXPECT_EQ(elapsedFromClock(43265, 43200), 65);
    EXPECT_EQ(elapsedFromClock(43200, 43201), 0);          // a second taken off right at the start
    EXPECT_EQ(elapsedFromClock(43200 + 40000, 43200), 32767);  // the 16-bit time stops at its top
}

class FrameBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetMachine();
        host::setVideoMode(host::VideoMode::Vga256);
    }
    void TearDown() override { host::resetMachine(); }
    static uint8_t at(int x, int y) { return host::vgaMemory()[320 * y + x]; }
    // Both ends are inclusive, and any colour but 0 counts as lit.
    static std::vector<int> litColumns(int y, int x0, int x1) {
        std::vector<int> columns;
        for (int x = x0; x <= x1; ++x) {
            if (at(x, y) != 0) columns.push_back(x);
        }
        return columns;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> values;
        for (int v = from; v <= to; ++v) values.push_back(v);
        return values;
    }
};

TEST_F(FrameBufferTest, DigitEightHasItsSegmentShapes) {
    // The box is 30 rows high and 20 columns wide: columns 0..19, rows 0..29.
    drawDigit(0, 0, 30, 20, 7, 8);
    EXPECT_EQ(litColumns(0, 0, 25), range(1, 18));
    EXPECT_EQ(litColumns(15, 0, 25), range(2, 17));  // the middle bar alone
    EXPECT_EQ(litColumns(29, 0, 25), range(1, 18));
    for (int y = 1; y <= 28; ++y) {
        if (y == 15) continue;
        EXPECT_EQ(at(0, y), 7) << "row " << y;
        EXPECT_EQ(at(19, y), 7) << "row " << y;
    }
    EXPECT_EQ(at(20, 5), 0);
    EXPECT_EQ(at(0, 30), 0);
}

TEST_F(FrameBufferTest, DigitsLightOnlyTheirSegmentsAndLeaveTheRestAlone) {
    // Pixels per segment a, b, c, d, e, f, g of a 20x30 digit.
    const int segmentPixels[7] = {48, 38, 35, 48, 35, 38, 44};
    const char* lit[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    for (int d = 0; d < 10; ++d) {
        // Setting the mode again must blank the buffer, or the previous digit's pixels would be
        // counted too.
        host::setVideoMode(host::VideoMode::Vga256);
        std::fill_n(host::vgaMemory() + 320 * 100, 320, uint8_t{9});  // untouched by a digit at y 0..29
        drawDigit(40, 0, 30, 20, 5, static_cast<int16_t>(d + 10));  // the last decimal digit counts
        int expected = 0;
        // Adding the counts works only while segments share no pixel: a 7 is a + b + c = 48 + 38 +
        // 35 = 121.
        for (const char* s = lit[d]; *s != '\0'; ++s) expected += segmentPixels[*s - 'a'];
        int drawn = 0;
        for (int i = 0; i < 320 * 40; ++i) drawn += host::vgaMemory()[i] == 5;
        EXPECT_EQ(drawn, expected) << "digit " << d;
        // Column 50, row 15 is the middle of the box, which the middle bar g alone can light.
        EXPECT_EQ(at(50, 15) == 5, std::string(lit[d]).find('g') != std::string::npos) << "digit " << d;
        EXPECT_EQ(at(100, 100), 9);
    }
}

TEST_F(FrameBufferTest, BallMarginsEraseTheOldBodyWhenItMoves) {
    run.ballX = 160;
    drawBall();
    // The ball moves two columns, as wide as a margin, so the left margin just covers the old
    // columns 140 and 141.
    run.ballX = 162;
    drawBall();
    // Row 176: margins 140..141 and 163..164 black, body 142..162.
    EXPECT_EQ(litColumns(176, 130, 175), range(142, 162));
    EXPECT_EQ(at(142, 176), 192);
    EXPECT_EQ(at(162, 176), 192);
    for (int y = 171; y <= 187; ++y) EXPECT_NE(at(162 - 10, y), 0) << "centre column row " << y;
    EXPECT_EQ(litColumns(170, 0, 319).size(), 0u);
    EXPECT_EQ(litColumns(188, 0, 319).size(), 0u);
}

TEST_F(FrameBufferTest, BallAtItsLimitsStaysInsideItsColumns) {
    run.ballX = 90;
    drawBall();
    EXPECT_EQ(litColumns(179, 0, 319), range(70, 90));
    host::setVideoMode(host::VideoMode::Vga256);
    // A background of 8 makes the black margins visible: the body is 210..230, the margins
    // 208..209 and 231..232, and the columns beyond must keep their 8.
    std::fill_n(host::vgaMemory() + 320 * 179, 320, uint8_t{8});
    run.ballX = 230;
    drawBall();
    EXPECT_EQ(at(232, 179), 0);  // right margin
    EXPECT_EQ(at(233, 179), 8);
    EXPECT_EQ(at(208, 179), 0);  // left margin
    EXPECT_EQ(at(207, 179), 8);
}

TEST_F(FrameBufferTest, SquareLeavingTheBottomRestartsAtTheTopWithTheLevelsStep) {
    // Centre row 196 plus step 5 is 201, past the last row 199, so this one step forces the
    // restart.
    square = FallingSquare{100, 196, 5, 40};
    run.level = 3;
    std::fill_n(host::vgaMemory() + 320 * 180, 320 * 20, uint8_t{8});
    stepSquare();
    // The old square reached from row 186 (196 - 10) to the screen's edge, and its columns
    // 100..125 must be wiped without touching 99 or 126.
    for (int y = 186; y <= 199; ++y) {
        EXPECT_EQ(litColumns(y, 100, 125).size(), 0u) << "row " << y;
        EXPECT_EQ(at(99, y), 8) << "row " << y;
        EXPECT_EQ(at(126, y), 8) << "row " << y;
    }
    EXPECT_EQ(square.y, 0);
    EXPECT_EQ(square.step, 3);
    // Column and hue are checked as ranges since the new square's values vary; at x 205 its right
    // edge is column 230, the ball's own right limit.
    EXPECT_GE(square.x, 70);
    EXPECT_LE(square.x, 205);
    EXPECT_GE(square.hue, 32);
    EXPECT_LE(square.hue, 55);
    // Rows 0..10 at the new place: the centre row, then the lower bevel.
    const int x = square.x;
    const uint8_t c = static_cast<uint8_t>(square.hue);
    EXPECT_EQ(at(x, 0), c + 48);
    EXPECT_EQ(at(x + 3, 0), c + 24);
    EXPECT_EQ(at(x + 25, 0), c);
    EXPECT_EQ(at(x, 10), 0);
    EXPECT_EQ(at(x + 1, 10), c);
    EXPECT_EQ(at(x + 24, 10), c);
    EXPECT_EQ(at(x + 25, 10), 0);
    EXPECT_EQ(litColumns(11, 0, 319).size(), 0u);
}

}  // namespace
