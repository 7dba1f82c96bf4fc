// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classic/classic.h"
#include "classic/ega_screen.h"
#include "screens_fake_backend.h"
#include "host/host.h"
#include "support/game_runner.h"

namespace {

using Pixel = std::pair<int, int>;

// The screen is one byte per pixel, 320 to a row. Nothing checks the range: x 320 would read the
// first pixel of the next row.
uint8_t at(int x, int y) { return host::egaMemory()[320 * y + x]; }

// Collects from the whole screen, so comparing the result with an expected set finds stray pixels
// as well as missing ones.
std::set<Pixel> pixelsOf(uint8_t colour) {
    std::set<Pixel> found;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (at(x, y) == colour) found.insert({x, y});
    return found;
}

// Both corners belong to the rectangle, and x1 and y1 must be the smaller ones or nothing is
// added. Overlapping rectangles are harmless, as a set holds each pixel once.
void addRectangle(std::set<Pixel>& to, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) to.insert({x, y});
}

// The segments of a digit cell at (x, y), worked out by hand.
void addSegment(std::set<Pixel>& to, char segment, int x, int y) {
    // A cell is 21 pixels wide and 31 high with strokes 3 thick. The upright strokes overlap in
    // rows 14 to 16, so "bc" is one unbroken bar of 3 by 31, 93 pixels. The middle stroke g fills
    // only the 15 columns between the uprights.
    switch (segment) {
    case 'a': addRectangle(to, x, y, x + 20, y + 2); break;
    case 'b': addRectangle(to, x + 18, y, x + 20, y + 16); break;
    case 'c': addRectangle(to, x + 18, y + 14, x + 20, y + 30); break;
    case 'd': addRectangle(to, x, y + 28, x + 20, y + 30); break;
    case 'e': addRectangle(to, x, y + 14, x + 2, y + 30); break;
    case 'f': addRectangle(to, x, y, x + 2, y + 16); break;
    case 'g': addRectangle(to, x + 3, y + 14, x + 17, y + 16); break;
    }
}

std::set<Pixel> segments(const std::string& lit, int x, int y) {
    std::set<Pixel> s;
    for (char segment : lit) addSegment(s, segment, x, y);
    return s;
}

// Each test gets its own fixture, hence a new backend_ whose list of tones holds only what that
// test caused.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { classic::setEgaMode(); }
    test::ScreensFakeBackend backend_;
};

TEST_F(PanelTest, SevenSegmentDigitsLightTheirSegments) {
    const std::pair<int16_t, std::string> digits[] = {
        {1, "bc"}, {7, "abcf"}, {0, "abcdef"}, {4, "bcfg"}, {8, "abcdefg"}, {2, "abdeg"},
    };
    for (const auto& [digit, lit] : digits) {
        // Entering the mode again clears the screen, so the digit before leaves nothing in the
        // comparison.
        classic::setEgaMode();
        classic::drawSegmentNumber(270, 30, 3, digit);
        EXPECT_EQ(pixelsOf(3), segments(lit, 270, 30)) << "digit " << digit;
    }
}

TEST_F(PanelTest, SeveralDigitsStand25PixelsApart) {
    classic::drawSegmentNumber(10, 100, 12, 17);
    // The 1 of 17 stands at x 10 and the 7 at 35. With cells 21 wide, 4 empty columns lie between
    // them.
    std::set<Pixel> want = segments("bc", 10, 100);
    for (const Pixel& p : segments("abcf", 35, 100)) want.insert(p);
    EXPECT_EQ(pixelsOf(12), want);
    EXPECT_EQ(pixelsOf(0).size(), 64000u - want.size());
}

TEST_F(PanelTest, ShowLevelReplacesTheDigitAndBeeps) {
    // A 7 lights a, b, c and f, a 1 only b and c. If the old digit were not erased, its top and
    // left strokes would remain in colour 3 and fail the comparison.
    classic::run.level = 7;
    classic::showLevel();
    classic::run.level = 1;
    classic::showLevel();
    EXPECT_EQ(pixelsOf(3), segments("bc", 270, 30));
    EXPECT_EQ(pixelsOf(0).size(), 64000u - segments("bc", 270, 30).size());
    // The list covers both calls so far, the pair of 500 and 1000 once for each.
    const std::vector<test::QueuedTone> beep = {{500, 6}, {1000, 3}, {500, 6}, {1000, 3}};
    EXPECT_EQ(backend_.tones(), beep);

    // Now the other way round, from the narrow digit to the wider one.
    classic::run.level = 7;
    classic::showLevel();
    EXPECT_EQ(pixelsOf(3), segments("abcf", 270, 30));
}

// The 8x8 cell (row, column) shows text's characters in colour, the rest 0.
::testing::AssertionResult cellsShow(int row, int column, const std::string& text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) {
                // Rows and columns count from 1, pixels from 0: row 3, column 34 begins at pixel
                // 264,16.
                int x = 8 * (column - 1 + static_cast<int>(i)) + px;
                int y = 8 * (row - 1) + py;
                uint8_t want = test::glyphPixel(8, static_cast<uint8_t>(text[i]), px, py) ? colour : 0;
                if (at(x, y) != want)
                    return ::testing::AssertionFailure()
                           << "row " << row << " column " << column + i << " pixel " << x << "," << y << " is "
                           << int(at(x, y)) << ", want " << int(want);
            }
    }
    return ::testing::AssertionSuccess();
}

// Dots 5 apart across and 3 apart down put at least one in every 8 by 8 cell. Text that set only
// its own glyph pixels would leave some of them showing, and cellsShow would report them.
void sprinkleDots() {
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; x += 5) host::egaMemory()[320 * y + x] = 8;
}

TEST_F(PanelTest, PanelLabelsRepaintTheirCells) {
    sprinkleDots();
    classic::drawPanelLabels();
    EXPECT_TRUE(cellsShow(3, 34, "Level", 7));
    EXPECT_TRUE(cellsShow(13, 34, "Zeit", 7));
    EXPECT_EQ(classic::graphicsTextColour(), 7);
}

TEST_F(PanelTest, ClockShowsRightAlignedMinutesAndTwoDigitSeconds) {
    sprinkleDots();
    classic::setGraphicsTextColour(15);
    classic::writeGraphicsText(15, 34, "0:00");
    struct ClockCase {
        int16_t minutes;
        int16_t seconds;
        const char* shown;  // columns 33 to 37
    };
    const ClockCase cases[] = {
        {0, 1, " 0:01"}, {0, 9, " 0:09"}, {0, 10, " 0:10"}, {1, 5, " 1:05"}, {4, 30, " 4:30"}, {3, 59, " 3:59"},
    };
    // The screen is not cleared between the cases, so each time has to paint over the one before
    // it.
    for (const ClockCase& c : cases) {
        classic::showClock(c.minutes, c.seconds);
        EXPECT_TRUE(cellsShow(15, 33, c.shown, 15)) << c.shown;
    }
    // x 300 lies in column 38 (296 to 303) and y 114 in row 15. Both fit the spacing of
    // sprinkleDots, so a dot was there before the clock was drawn.
    EXPECT_EQ(at(300, 114), 8) << "column 38 is left alone";
}

}  // namespace
