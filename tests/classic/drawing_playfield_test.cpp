// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "classic/classic.h"
#include "classic/ega_screen.h"
#include "common/random.h"
#include "host/host.h"
#include "host/pc/machine.h"

namespace {

// Checks drawGrid and scatterStars by reading the 320 by 200 screen memory back through this
// helper, one byte per pixel. drawGrid works from gridOffset and run.level, globals that carry
// over between calls, so the tests set the level first and then follow the offset or the picture
// call by call. The stars are compared with a replay that draws from the same random generator.
// Generator and drawing must therefore start from the same seed and use up numbers in the same
// order.
uint8_t at(int x, int y) { return host::egaMemory()[320 * y + x]; }

class PlayfieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetMachine();
        classic::setEgaMode();
        // 200 is the first row below the screen, so the first drawGrid has no old lines to erase
        // and moves on to offset 0.
        classic::gridOffset = 200;
    }
};

struct GridCase {
    int16_t level;
    std::vector<int16_t> offsets;  // gridOffset after each drawGrid from a fresh run
};

TEST_F(PlayfieldTest, GridOffsetRunsThroughItsCycleAndRestartsAtZero) {
    std::vector<int16_t> levelOne;
    for (int16_t o = 0; o <= 19; ++o) levelOne.push_back(o);
    levelOne.push_back(0);
    levelOne.push_back(1);
    // The offset grows by the level and goes back to 0 once it passes 19. At level 3, 18 is
    // followed by 0 because 21 is too large; at level 9, 27 is too large after 18.
    const GridCase cases[] = {
        {1, levelOne},
        {2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 0, 2}},
        {3, {0, 3, 6, 9, 12, 15, 18, 0, 3}},
        {9, {0, 9, 18, 0, 9, 18, 0}},
    };
    for (const GridCase& c : cases) {
        // Without this, the second case would carry on from the offset 1 that the first one ends
        // with.
        classic::gridOffset = 200;
        classic::run.level = c.level;
        std::vector<int16_t> seen;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            classic::drawGrid();
            seen.push_back(classic::gridOffset);
        }
        EXPECT_EQ(seen, c.offsets) << "level " << c.level;
    }
}

// The picture after drawGrid at offset o on a cleared screen: horizontal
// lines every 20 rows from o between the borders, nine full-height lines.
void expectGridAt(int offset, uint8_t background) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t want = background;
            // Upright lines stand at x 80, 100 and so on to 240. They are tested first because
            // they run unbroken through the crossings.
            if (x >= 80 && x <= 240 && x % 20 == 0) {
                want = 8;
            } else if (x > 80 && x < 240) {
                // Offset 3, for example, wants lines in rows 3, 23, 43 and on to 183.
                want = (y >= offset && (y - offset) % 20 == 0) ? 8 : 0;
            }
            if (at(x, y) != want) {
                ADD_FAILURE() << "offset " << offset << ": pixel " << x << "," << y << " is " << int(at(x, y))
                              << ", want " << int(want);
                // One wrong pixel is enough; going on could report thousands.
                return;
            }
        }
    }
}

TEST_F(PlayfieldTest, GridLinesMoveDownAndTheSideStripsStayUntouched) {
    // Side strips full of colour 5; the playfield holds dots of colour 5 too.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) host::egaMemory()[320 * y + x] = 5;
    classic::run.level = 3;
    classic::drawGrid();
    // The first call, from below the screen, erases nothing.
    for (int y = 1; y < 200; ++y) {
        // Rows 0, 20, 40 and so on now hold the new lines; the rows between must still have the
        // old dots. Column 81 is used because it lies inside the playfield but on no upright line.
        if (y % 20 == 0) continue;
        ASSERT_EQ(at(81, y), 5) << y;
    }
    // Clears the test's own dots between the lines, since expectGridAt wants colour 0 there. The
    // strips keep their 5, which is passed as the background.
    for (int y = 0; y < 200; ++y)
        for (int x = 81; x < 240; ++x)
            if (x % 20 != 0 && y % 20 != 0) host::egaMemory()[320 * y + x] = 0;
    expectGridAt(0, 5);
    classic::drawGrid();
    expectGridAt(3, 5);
    classic::run.level = 9;
    classic::drawGrid();
    // The step is the level at the time of the call: 3 + 9 = 12.
    expectGridAt(12, 5);
    classic::drawGrid();
    expectGridAt(0, 5);  // 21 is past 19: back to 0, not to 1
}

// The dots of scatterStars replayed from the same random numbers in the
// documented order: x before y, position before colour.
std::array<uint8_t, 64000> replayStars(double seed, int& offScreen) {
    std::array<uint8_t, 64000> screen{};
    seedRandom(seed);
    auto put = [&](double x, double y, double colour) {
        long px = std::lround(std::nearbyint(x));
        long py = std::lround(std::nearbyint(y));
        // A number close to 1 rounds up to the edge: x 319.7 becomes 320, which is no column. Such
        // dots are dropped and counted.
        if (px < 0 || px > 319 || py < 0 || py > 199) {
            ++offScreen;
            return;
        }
        screen[320 * py + px] = static_cast<uint8_t>(std::nearbyint(colour));
    };
    auto r = [] { return randomUniform(); };
    for (int i = 0; i < 100; ++i) {
        // Declarators in one declaration are evaluated from left to right, so x takes its number
        // before y. Calls to r() written as arguments of put would have no fixed order.
        double x = 320 * r(), y = 200 * r();
        put(x, y, 8);
        // The colour 7 + r() rounds to 7 or 8, and a tie at 7.5 goes to the even 8.
        double px = 80 * r(), py = 30 * r() + 120, c = 7 + r();
        put(px, py, c);
    }
    for (int i = 0; i < 100; ++i) {
        double x = 320 * r(), y = 200 * r();
        put(x, y, 7);
        double px = 80 * r() + 240, py = 30 * r() + 140, c = 7 + r();
        put(px, py, c);
    }
    for (int i = 0; i < 70; ++i) {
        double x = 80 * r(), y = 200 * r();
        put(x, y, 15);
        double x2 = 80 * r() + 240, y2 = 200 * r();
        put(x2, y2, 15);
    }
    return screen;
}

TEST_F(PlayfieldTest, ScatterStarsDrawsTheDotsOfItsRandomNumbersAndNothingOffTheScreen) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);  // nearbyint rounds halves to even
    int offScreen = 0;
    for (int s = 0; s < 40; ++s) {
        const double seed = 43200.0 + s * 0.0549;
        std::array<uint8_t, 64000> expected = replayStars(seed, offScreen);
        // The mode switch resets video memory, so the marker bytes below have to be written after
        // it.
        classic::setEgaMode();
        host::machine().text.fill(0x5A);
        host::machine().vga.fill(0xA5);
        // The replay has used up the numbers of this seed, so the generator is set back before the
        // real drawing.
        seedRandom(seed);
        classic::scatterStars();
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), host::egaMemory())) << "seed " << seed;
        // Dots at x 320 or y 200 must not spill into the next row or memory.
        EXPECT_TRUE(std::all_of(host::machine().text.begin(), host::machine().text.end(),
                                [](uint8_t b) { return b == 0x5A; }));
        EXPECT_TRUE(std::all_of(host::machine().vga.begin(), host::machine().vga.end(),
                                [](uint8_t b) { return b == 0xA5; }));
    }
    // The count runs over all 40 seeds. At zero, the skipping of dots beyond the edge would not
    // have been tried at all.
    EXPECT_GT(offScreen, 0) << "the seeds should include dots that fall off the screen";
}

TEST_F(PlayfieldTest, ScatterStarsKeepsItsDotsInTheirAreasAndColours) {
    seedRandom(1234.5);
    classic::scatterStars();
    int whiteInPlayfield = 0;
    int patchDots = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t c = at(x, y);
            EXPECT_TRUE(c == 0 || c == 7 || c == 8 || c == 15) << x << "," << y;
            // The bounds leave out 80 and 240, because white dots of the side strips can round
            // onto those columns.
            if (c == 15 && x > 80 && x < 240) ++whiteInPlayfield;
            if ((x <= 80 && y >= 120 && y <= 150) || (x >= 240 && y >= 140 && y <= 170)) patchDots += c != 0;
        }
    EXPECT_EQ(whiteInPlayfield, 0);
    // 200 dots are aimed at the two patches. Some coincide or fall off the screen, so the limit is
    // well below that number.
    EXPECT_GT(patchDots, 100);
}

}  // namespace
