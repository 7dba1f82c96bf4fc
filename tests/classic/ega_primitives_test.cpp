// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "classic/ega_screen.h"
#include "host/host.h"
#include "host/pc/machine.h"
#include "host/pc/video_marks.h"
#include "support/game_runner.h"

#include <array>
#include <random>

namespace {

using Pixel = std::pair<int, int>;

// Sets up a cleared screen with marker bytes in the neighbouring memories, which TearDown checks
// one by one. A test that calls setEgaMode itself must write the markers again before it ends,
// because the switch wipes them.
class EgaPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetMachine();
        classic::setEgaMode();
        // Sentinels in the memories next to the graphics screen show any
        // write that misses it.
        host::machine().vga.fill(0xA5);
        host::machine().text.fill(0x5A);
    }
    void TearDown() override {
        EXPECT_TRUE(std::all_of(host::machine().vga.begin(), host::machine().vga.end(),
                                [](uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(std::all_of(host::machine().text.begin(), host::machine().text.end(),
                                [](uint8_t b) { return b == 0x5A; }));
    }

    static uint8_t at(int x, int y) { return host::egaMemory()[320 * y + x]; }
    // Writes straight into screen memory, past the functions under test. Like at, it checks no
    // range.
    static void set(int x, int y, uint8_t c) { host::egaMemory()[320 * y + x] = c; }

    // Takes in the whole screen, so comparing two sets shows pixels drawn in the wrong place as
    // well as missing ones.
    static std::set<Pixel> pixelsOf(uint8_t colour) {
        std::set<Pixel> found;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (at(x, y) == colour) found.insert({x, y});
        return found;
    }
    // Both corners are included and the first must be the upper left one; otherwise the set is
    // empty.
    static std::set<Pixel> rectangle(int x1, int y1, int x2, int y2) {
        std::set<Pixel> r;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) r.insert({x, y});
        return r;
    }
};

TEST_F(EgaPrimitivesTest, ModeSwitchClearsTheScreen) {
    // Fills the screen with 9 first, so that finding it all 0 afterwards proves the switch cleared
    // it.
    std::fill_n(host::egaMemory(), host::kScreenBytes, uint8_t{9});
    classic::setEgaMode();
    host::machine().vga.fill(0xA5);  // the switch itself resets all video memory
    host::machine().text.fill(0x5A);
    EXPECT_EQ(host::videoMode(), host::VideoMode::Ega16);
    EXPECT_EQ(pixelsOf(0).size(), 64000u);
    EXPECT_EQ(classic::graphicsTextColour(), 15);
}

TEST_F(EgaPrimitivesTest, PointSetsOnePixelAndSkipsTheOutside) {
    classic::point(0, 0, 3);
    classic::point(319, 199, 4);
    // Computed without a check, 320,0 would land on pixel 0,1, while 0,200 would be byte 64000,
    // the first one after the screen.
    for (auto [x, y] : std::vector<Pixel>{{320, 0}, {-1, 0}, {0, 200}, {0, -1}, {320, 199}, {-32768, 32767}})
        classic::point(static_cast<int16_t>(x), static_cast<int16_t>(y), 12);
    EXPECT_EQ(pixelsOf(3), (std::set<Pixel>{{0, 0}}));
    EXPECT_EQ(pixelsOf(4), (std::set<Pixel>{{319, 199}}));
    EXPECT_TRUE(pixelsOf(12).empty()) << "x 320 must not wrap to the next row";
}

// Two ends, which may lie off the screen, and the exact set of visible pixels the line between
// them must give.
struct LineCase {
    int x1, y1, x2, y2;
    std::set<Pixel> expected;
};

TEST_F(EgaPrimitivesTest, LinesIncludeBothEndPoints) {
    // The shallow case follows y = x / 3: the heights 0, 0.33, 0.67, 1, 1.33, 1.67 and 2 round to
    // 0, 0, 1, 1, 1, 2 and 2. The first two cases are one line drawn from either end and must give
    // the same pixels.
    const LineCase cases[] = {
        {10, 5, 14, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {14, 5, 10, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {3, 9, 3, 6, {{3, 6}, {3, 7}, {3, 8}, {3, 9}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {5, 2, 2, 5, {{5, 2}, {4, 3}, {3, 4}, {2, 5}}},
        {7, 7, 7, 7, {{7, 7}}},
        // Shallow: one pixel per column, never more than half a pixel off.
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        // Partly off the screen: only the visible part of the same line.
        {-10, 5, 2, 5, {{0, 5}, {1, 5}, {2, 5}}},
        {318, 197, 322, 201, {{318, 197}, {319, 198}}},
        // Entirely off the screen.
        {-5, -5, -1, -20, {}},
    };
    for (const LineCase& c : cases) {
        classic::setEgaMode();
        classic::line(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                      static_cast<int16_t>(c.y2), 10);
        EXPECT_EQ(pixelsOf(10), c.expected) << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
    // The loop entered the mode again and so wiped the marker bytes; without new ones TearDown
    // would fail.
    host::machine().vga.fill(0xA5);
    host::machine().text.fill(0x5A);
}

TEST_F(EgaPrimitivesTest, SteepAndShallowLinesStayOnTheIdealLine) {
    // Steep and shallow lines, falling and rising, one of them from right to left. None has equal
    // ends, so the division below by the longer side is never by zero.
    const int ends[][4] = {{3, 1, 5, 9}, {300, 10, 20, 150}, {0, 199, 319, 0}, {100, 50, 101, 190}};
    for (const auto& e : ends) {
        classic::setEgaMode();
        classic::line(static_cast<int16_t>(e[0]), static_cast<int16_t>(e[1]), static_cast<int16_t>(e[2]),
                      static_cast<int16_t>(e[3]), 6);
        std::set<Pixel> drawn = pixelsOf(6);
        const int dx = e[2] - e[0];
        const int dy = e[3] - e[1];
        const bool steep = std::abs(dy) > std::abs(dx);
        // A line has one pixel for each step of its longer side plus the starting one: from 3,1 to
        // 5,9 that is 8 + 1 = 9.
        EXPECT_EQ(static_cast<int>(drawn.size()), std::max(std::abs(dx), std::abs(dy)) + 1);
        EXPECT_TRUE(drawn.count({e[0], e[1]}) && drawn.count({e[2], e[3]}));
        std::set<int> majors;
        for (auto [x, y] : drawn) {
            // The distance is measured across the longer direction: in x for a steep line, in y
            // for a shallow one.
            double off = steep ? x - (e[0] + dx * double(y - e[1]) / dy) : y - (e[1] + dy * double(x - e[0]) / dx);
            EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
            // Collects the rows of a steep line or the columns of a shallow one. If two pixels
            // shared one, this set would be smaller than drawn.
            majors.insert(steep ? y : x);
        }
        EXPECT_EQ(majors.size(), drawn.size()) << "one pixel per step along the major axis";
    }
    host::machine().vga.fill(0xA5);
    host::machine().text.fill(0x5A);
}

// The line as plain Bresenham draws it, a pixel at a time from the first end
// to the second, each tested against the screen.
void referenceLine(std::array<uint8_t, host::kScreenBytes>& screen, int x1, int y1, int x2, int y2, uint8_t colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    // error weighs the steps still owed in x against those in y, with dy kept negative. From 0,0
    // to 6,2, dx is 6, dy is -2 and error starts at 4. Twice that is 8, so only x moves, to 1,0,
    // and error is 2. Twice that is 4, which passes both tests, so x and y move to 2,1.
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) screen[static_cast<size_t>(320 * y + x)] = colour;
        // The test comes after the pixel is set, so the last end is drawn too, and a line with
        // equal ends gives one pixel.
        if (x == x2 && y == y2) return;
        // Taken once before either step, since both tests must judge the same error, not one
        // already changed by the x step.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

TEST_F(EgaPrimitivesTest, LinesArePixelForPixelThoseOfPlainBresenham) {
    // Ends on the screen, near its edges and anywhere in the coordinates'
    // range; rows, columns and diagonals among them; drawn over a screen of
    // every colour, so that a pixel left out or put in shows.
    std::mt19937 random(20240611);
    // Every value comes from the one generator with its fixed seed, so a failing line comes up
    // again in the next run. Adding or moving a call changes all the cases after it.
    auto coordinate = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::array<uint8_t, host::kScreenBytes> background{};
    for (uint8_t& pixel : background) pixel = static_cast<uint8_t>(coordinate(0, 15));
    struct Range {
        int xLow, xHigh, yLow, yHigh;
    };
    const Range ranges[] = {{0, 319, 0, 199}, {-30, 350, -30, 230}, {-32768, 32767, -32768, 32767}};
    for (int n = 0; n < 3000; ++n) {
        const Range& range = ranges[n % 3];
        int x1 = coordinate(range.xLow, range.xHigh), y1 = coordinate(range.yLow, range.yHigh);
        int x2 = coordinate(range.xLow, range.xHigh), y2 = coordinate(range.yLow, range.yHigh);
        // n % 3 picks the range and n / 3 the shape, so any 15 cases in a row pair each range with
        // each shape. The remainders 0 and 4 leave the ends as drawn.
        switch ((n / 3) % 5) {
        case 1: y2 = y1; break;                          // a row
        case 2: x2 = x1; break;                          // a column
        case 3: y2 = y1 + (x2 - x1) * (n % 2 ? 1 : -1); break;  // a diagonal
        default: break;
        }
        // A diagonal over the widest range can end far outside 16 bits: with x from -32768 to
        // 32767, y2 may be 65535 away from y1. Clamping keeps the cast from wrapping, though such
        // a line is no longer an exact diagonal.
        auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
        const int16_t a = clamp16(x1), b = clamp16(y1), c = clamp16(x2), d = clamp16(y2);
        const auto colour = static_cast<uint8_t>(coordinate(0, 15));
        // Each line starts from the same background, which is also what the reference draws on and
        // what the marks are checked against.
        std::copy(background.begin(), background.end(), host::egaMemory());
        std::array<uint8_t, host::kScreenBytes> expected = background;
        referenceLine(expected, a, b, c, d, colour);
        // Marks as a window takes them: what changed is marked.
        host::machine().egaMarks.clear();
        classic::line(a, b, c, d, colour);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), host::egaMemory()))
            << "line " << a << "," << b << " - " << c << "," << d;
        ASSERT_EQ(host::firstUnmarkedChange(host::egaMemory(), background.data(), host::machine().egaMarks,
                                            host::kScreenBytes),
                  -1)
            << "line " << a << "," << b << " - " << c << "," << d;
    }
}

TEST_F(EgaPrimitivesTest, LineAcrossTheWholeCoordinateRangeDrawsTheVisibleRow) {
    // The ends are 65535 apart, more than int16_t can hold, so the length has to be worked out in
    // a wider type.
    classic::line(-32768, 100, 32767, 100, 2);
    EXPECT_EQ(pixelsOf(2), rectangle(0, 100, 319, 100));
}

TEST_F(EgaPrimitivesTest, BoxIsTheOutlineAndFilledBoxTheWholeRectangle) {
    // The corners are given lower right first, so the function has to put them in order. The frame
    // is 5 by 4 pixels less the inner 3 by 2: 20 - 6 = 14.
    classic::box(14, 13, 10, 10, 5);
    std::set<Pixel> outline = rectangle(10, 10, 14, 13);
    for (const Pixel& p : rectangle(11, 11, 13, 12)) outline.erase(p);
    EXPECT_EQ(pixelsOf(5), outline);
    EXPECT_EQ(outline.size(), 14u);

    classic::filledBox(30, 23, 27, 20, 9);
    EXPECT_EQ(pixelsOf(9), rectangle(27, 20, 30, 23));

    // Only the part from 0,0 to 2,3 is visible, 12 pixels.
    classic::filledBox(-5, -5, 2, 3, 11);
    EXPECT_EQ(pixelsOf(11), rectangle(0, 0, 2, 3));
    // Both figures miss the screen, the first to the right of it and the second below; each has
    // its corners in reverse order as well.
    classic::filledBox(400, 10, 330, 20, 12);
    classic::box(-40, 300, 500, 210, 12);
    EXPECT_TRUE(pixelsOf(12).empty());
}

// horizontal and vertical are the radii expected in pixels. aspect is the factor from the first to
// the second, and it is ignored when defaultAspect is set.
struct EllipseCase {
    int radius;
    double aspect;
    bool defaultAspect;
    int horizontal;
    int vertical;
};

TEST_F(EgaPrimitivesTest, EllipseRadiiFollowTheAspect) {
    // clang-format off
    const EllipseCase cases[] = {
        {10, 0, true, 10, 8},     // 8.33 -> 8
        {15, 0, true, 15, 12},    // 12.5 -> 12, the even neighbour
        {30, 0, true, 30, 25},
        {10, 0.62, false, 10, 6},  // 6.2 -> 6
        {15, 0.62, false, 15, 9},  // 9.3 -> 9
        {40, 0.62, false, 40, 25},  // 24.8 -> 25
        {2, 0.62, false, 2, 1},
        {12, 1.0, false, 12, 12},
    };
    // clang-format on
    const int cx = 160;
    const int cy = 100;
    for (const EllipseCase& c : cases) {
        classic::setEgaMode();
        // The call without the last argument is what tests the function's own default, so the 0 in
        // the table must not be passed on.
        if (c.defaultAspect) {
            classic::circle(cx, cy, static_cast<int16_t>(c.radius), 14);
        } else {
            classic::circle(cx, cy, static_cast<int16_t>(c.radius), 14, c.aspect);
        }
        std::set<Pixel> drawn = pixelsOf(14);
        ASSERT_FALSE(drawn.empty());
        // The starting values lie beyond any screen coordinate, so the first pixel replaces them
        // all.
        int minX = 999, maxX = -999, minY = 999, maxY = -999;
        for (auto [x, y] : drawn) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // The mirror image of x about the centre column 160 is 320 - x, and of y about row 100
            // it is 200 - y; both must have been drawn.
            EXPECT_TRUE(drawn.count({2 * cx - x, y}) && drawn.count({x, 2 * cy - y})) << "symmetric";
        }
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " aspect " << c.aspect);
        EXPECT_EQ(minX, cx - c.horizontal);
        EXPECT_EQ(maxX, cx + c.horizontal);
        EXPECT_EQ(minY, cy - c.vertical);
        EXPECT_EQ(maxY, cy + c.vertical);
        for (const Pixel& extreme : std::vector<Pixel>{{cx - c.horizontal, cy}, {cx + c.horizontal, cy},
                                                       {cx, cy - c.vertical}, {cx, cy + c.vertical}})
            EXPECT_TRUE(drawn.count(extreme)) << extreme.first << "," << extreme.second;

        // The outline is closed: a fill from the centre stays inside it.
        if (c.vertical >= 2) {
            // The fill moves only up, down and sideways and stops at colour 14. A gap in the
            // outline would let it run over the whole screen, which the corner pixel below would
            // show. The case with a vertical radius of 1 is left out.
            classic::fill(cx, cy, 3, 14);
            for (auto [x, y] : pixelsOf(3)) {
                // Scaled by the radii, the ellipse becomes the unit circle, so a point inside it
                // has u * u + v * v of at most 1.
                double u = double(x - cx) / c.horizontal;
                double v = double(y - cy) / c.vertical;
                EXPECT_LE(u * u + v * v, 1.0) << x << "," << y;
            }
            EXPECT_EQ(at(0, 0), 0);
        }
    }
    host::machine().vga.fill(0xA5);
    host::machine().text.fill(0x5A);
}

TEST_F(EgaPrimitivesTest, CirclesAtTheEdgeDrawOnlyTheirVisiblePart) {
    // The default aspect turns radius 15 into 12 rows, so the figure reaches from x -10 to 20 and
    // from y 183 to 207. The right and top ends are visible and checked below; the left and bottom
    // ones are cut off.
    classic::circle(5, 195, 15, 14);
    classic::circle(-100, -100, 15, 13);
    for (auto [x, y] : pixelsOf(14)) EXPECT_LE(std::abs(x - 5), 15);
    EXPECT_TRUE(pixelsOf(14).count({20, 195}));
    EXPECT_TRUE(pixelsOf(14).count({5, 183}));
    EXPECT_TRUE(pixelsOf(13).empty());
}

TEST_F(EgaPrimitivesTest, FillStopsAtItsBorderColourAndPaintsEverythingElse) {
    classic::box(10, 10, 20, 20, 4);
    set(15, 15, 2);          // another colour inside is painted over
    set(30, 30, 4);          // border colour elsewhere stays
    classic::fill(15, 15, 6, 4);
    EXPECT_EQ(pixelsOf(6), rectangle(11, 11, 19, 19));
    // The frame of 11 by 11 has 40 pixels, and the single one at 30,30 makes 41. The inside is 9
    // by 9, the 81 of the next line.
    EXPECT_EQ(pixelsOf(4).size(), 41u);
    EXPECT_EQ(pixelsOf(0).size(), 64000u - 81u - 41u);
}

TEST_F(EgaPrimitivesTest, FillDoesNotLeakThroughADiagonalBorder) {
    // The pixels of this line touch only at their corners. A fill that also stepped diagonally
    // would slip between them and reach 0,199.
    classic::line(0, 0, 199, 199, 7);
    classic::fill(150, 10, 1, 7);
    // Above the diagonal: x > y for rows 0..199, and every column to 319.
    EXPECT_EQ(pixelsOf(1).size(), static_cast<size_t>(200 * 320 - 200 - 200 * 199 / 2));
    EXPECT_EQ(at(0, 199), 0);
    EXPECT_EQ(at(1, 0), 1);
}

TEST_F(EgaPrimitivesTest, FillCrossesAreasAlreadyInThePaintColour) {
    classic::filledBox(0, 0, 319, 199, 6);
    classic::box(100, 50, 200, 150, 6);
    // The border colour 9 is nowhere and every pixel has the paint colour already. The fill must
    // still come to an end.
    classic::fill(0, 0, 6, 9);
    EXPECT_EQ(pixelsOf(6).size(), 64000u);
    // The box drawn above is in colour 6, not in the border colour, so it does not hold this fill
    // back.
    classic::fill(50, 50, 2, 9);
    EXPECT_EQ(pixelsOf(2).size(), 64000u);
}

TEST_F(EgaPrimitivesTest, FillAroundAScreenWideEllipseLeavesItsInside) {
    // The frame of the top-ten list: radii 157 and 97, everything outside white.
    classic::circle(160, 100, 157, 8, 0.62);
    // The ellipse's vertical radius is 157 * 0.62 = 97.3, so 97: its top is in row 100 - 97 = 3
    // and its left end in column 160 - 157 = 3. The checks below look at those pixels and the ones
    // just outside.
    classic::fill(0, 0, 15, 8);
    EXPECT_EQ(at(0, 0), 15);
    EXPECT_EQ(at(319, 199), 15);
    EXPECT_EQ(at(160, 2), 15);
    EXPECT_EQ(at(160, 3), 8);
    EXPECT_EQ(at(2, 100), 15);
    EXPECT_EQ(at(3, 100), 8);
    const std::set<Pixel> inside = pixelsOf(0);
    EXPECT_TRUE(inside.count({160, 100}));
    for (auto [x, y] : inside) {
        double u = (x - 160) / 157.0;
        double v = (y - 100) / 97.0;
        ASSERT_LT(u * u + v * v, 1.0) << x << "," << y;
    }
    EXPECT_GT(inside.size(), 47000u);  // pi * 157 * 97 is about 47 840
}

TEST_F(EgaPrimitivesTest, FillFromTheBorderOrOffTheScreenDoesNothing) {
    classic::box(10, 10, 20, 20, 4);
    // This start lies on the left side of the frame; the three after it are off the screen to the
    // left, to the right and below.
    classic::fill(10, 15, 6, 4);
    classic::fill(-1, 15, 6, 4);
    classic::fill(320, 15, 6, 4);
    classic::fill(5, 200, 6, 4);
    EXPECT_TRUE(pixelsOf(6).empty());
}

TEST_F(EgaPrimitivesTest, FillThroughAWholeScreenMazeNeedsNoRecursion) {
    // A serpentine corridor one pixel wide through every other column: a
    // fill that recursed per pixel would nest tens of thousands deep.
    for (int x = 1; x < 320; x += 2) {
        // Walls stand in the odd columns, with the gap by turns below and above: column 1 is open
        // in row 199, column 3 in row 0. The way through therefore runs the full height of each
        // even column.
        bool gapAtTop = (x / 2) % 2 == 1;
        classic::line(static_cast<int16_t>(x), gapAtTop ? 1 : 0, static_cast<int16_t>(x), gapAtTop ? 199 : 198, 8);
    }
    // Counted before the fill: 160 even columns of 200 pixels and 160 gaps, 32160 in all. The fill
    // must reach each of them.
    const size_t open = pixelsOf(0).size();
    classic::fill(0, 0, 12, 8);
    EXPECT_EQ(pixelsOf(12).size(), open);
    EXPECT_TRUE(pixelsOf(0).empty());
}

// The fill as its definition reads: every pixel reachable from the seed
// through horizontal and vertical neighbours not of the border colour.
void referenceFill(std::array<uint8_t, host::kScreenBytes>& screen, int x, int y, uint8_t paint, uint8_t edge) {
    if (x < 0 || x >= 320 || y < 0 || y >= 200) return;
    std::vector<bool> reached(host::kScreenBytes, false);
    std::vector<int> queue{320 * y + x};
    // A start on the border colour paints nothing, even where paint and edge are the same colour.
    if (screen[static_cast<size_t>(queue[0])] == edge) return;
    reached[static_cast<size_t>(queue[0])] = true;
    // Runs by index because the loop adds to queue as it goes, which can move its storage. Nothing
    // is removed, so at the end queue lists every pixel reached.
    for (size_t next = 0; next < queue.size(); ++next) {
        const int at = queue[next];
        const int px = at % 320;
        const int py = at / 320;
        const std::pair<int, int> neighbours[] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (auto [nx, ny] : neighbours) {
            // Checked on the coordinates, not on the index: one step right of column 319 is a
            // valid index, but it belongs to the next row.
            if (nx < 0 || nx >= 320 || ny < 0 || ny >= 200) continue;
            const auto n = static_cast<size_t>(320 * ny + nx);
            if (reached[n] || screen[n] == edge) continue;
            // Marked when queued, not when visited, so a pixel with several reached neighbours
            // enters the queue once.
            reached[n] = true;
            queue.push_back(320 * ny + nx);
        }
    }
    // Painting waits until the search is over, so every test against edge sees the picture as it
    // was before the fill.
    for (int at : queue) screen[static_cast<size_t>(at)] = paint;
}

TEST_F(EgaPrimitivesTest, FillsAreThoseOfThePlainDefinition) {
    // Screens of scattered border pixels (from a few to most of them),
    // outlines, rows and columns, areas already in the paint colour; seeds
    // anywhere, on the border too, near the edges; the paint colour that of
    // the border now and then.
    std::mt19937 random(19891107);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int n = 0; n < 240; ++n) {
        const auto edge = static_cast<uint8_t>(pick(0, 15));
        // Every ninth case paints in the border colour itself; otherwise the two agree only by
        // chance.
        const auto paint = static_cast<uint8_t>(n % 9 == 0 ? edge : pick(0, 15));
        std::array<uint8_t, host::kScreenBytes> screen{};
        // The percentage of pixels set to the border colour outright. The others take one of the
        // first colours, which may be the border or the paint colour too.
        const int density = pick(0, 70);
        const int colours = pick(1, 16);
        for (uint8_t& pixel : screen)
            pixel = pick(0, 99) < density ? edge : static_cast<uint8_t>(pick(0, colours - 1));
        std::copy(screen.begin(), screen.end(), host::egaMemory());
        for (int figures = pick(0, 12); figures > 0; --figures) {
            const auto x1 = static_cast<int16_t>(pick(-20, 340)), y1 = static_cast<int16_t>(pick(-20, 220));
            const auto x2 = static_cast<int16_t>(pick(-20, 340)), y2 = static_cast<int16_t>(pick(-20, 220));
            // About one figure in three has the paint colour, which the fill must cross; the
            // others add to the border.
            const int16_t colour = pick(0, 2) == 0 ? paint : edge;
            switch (pick(0, 3)) {
            case 0: classic::line(x1, y1, x2, y2, colour); break;
            case 1: classic::box(x1, y1, x2, y2, colour); break;
            // y1 is given twice, so this box is a single row.
            case 2: classic::filledBox(x1, y1, x2, y1, colour); break;
            default: classic::circle(x1, y1, static_cast<int16_t>(pick(1, 170)), colour, pick(1, 100) / 60.0); break;
            }
        }
        // The figures were drawn by the screen's own functions, so the finished picture is read
        // back to give the reference the same start.
        std::copy(host::egaMemory(), host::egaMemory() + host::kScreenBytes, screen.begin());
        // Every seventh case may start up to two pixels off the screen. Of the rest, every fifth
        // starts in the first or last column, and every third, in the line below, in the first or
        // last row.
        const int x = n % 7 == 0 ? pick(-2, 321) : (n % 5 == 0 ? (pick(0, 1) ? 0 : 319) : pick(0, 319));
        const int y = n % 7 == 0 ? pick(-2, 201) : (n % 3 == 0 ? (pick(0, 1) ? 0 : 199) : pick(0, 199));
        std::array<uint8_t, host::kScreenBytes> expected = screen;
        referenceFill(expected, x, y, paint, edge);
        // Cleared after the figures are drawn, as their marks could hide one that the fill failed
        // to set.
        host::machine().egaMarks.clear();
        classic::fill(static_cast<int16_t>(x), static_cast<int16_t>(y), paint, edge);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), host::egaMemory()))
            << "case " << n << ": fill from " << x << "," << y << " in " << int{paint} << " to " << int{edge};
        ASSERT_EQ(host::firstUnmarkedChange(host::egaMemory(), screen.data(), host::machine().egaMarks,
                                            host::kScreenBytes),
                  -1)
            << "case " << n;
    }
}

// Compares all 64 pixels, so the background of the cell has to be 0 and not what was there before.
// Row and column count from 1.
bool cellShows(int row, int column, uint8_t code, uint8_t colour) {
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) {
            uint8_t want = test::glyphPixel(8, code, px, py) ? colour : 0;
            if (host::egaMemory()[320 * (8 * (row - 1) + py) + 8 * (column - 1) + px] != want) return false;
        }
    return true;
}

TEST_F(EgaPrimitivesTest, TextRepaintsWholeCellsCountedFromOne) {
    std::fill_n(host::egaMemory(), host::kScreenBytes, uint8_t{5});
    classic::setGraphicsTextColour(14);
    classic::writeGraphicsText(1, 1, "Ab");
    EXPECT_TRUE(cellShows(1, 1, 'A', 14));
    EXPECT_TRUE(cellShows(1, 2, 'b', 14));
    // 16,0 is the first pixel of the third cell and 0,8 the first one below the text. Both still
    // have the filling colour, so only the two cells were painted.
    EXPECT_EQ(at(16, 0), 5);
    EXPECT_EQ(at(0, 8), 5);
    EXPECT_EQ(classic::graphicsCursorColumn(), 3);

    // Goes on in column 3, where the call before left the cursor. The byte 0x84 is negative where
    // char is signed, so it also tests that codes above 127 find their glyph.
    classic::writeGraphicsTextAtCursor("\x84");
    EXPECT_TRUE(cellShows(1, 3, 0x84, 14));

    classic::setGraphicsTextColour(7);
    classic::writeGraphicsText(25, 39, "XYZ");  // Z would be column 41
    EXPECT_TRUE(cellShows(25, 39, 'X', 7));
    EXPECT_TRUE(cellShows(25, 40, 'Y', 7));
    // The pixel just above the cell of X, which a row placed too high would overwrite.
    EXPECT_EQ(at(304, 191), 5);

    classic::writeGraphicsText(26, 1, "off");
    classic::writeGraphicsText(0, 1, "off");
    classic::writeGraphicsText(5, 0, "o");
    classic::writeGraphicsText(-3, -3, "off");
    // Five cells were painted in all, A, b, 0x84, X and Y, with 64 pixels each. Z and the four
    // texts placed off the screen must have changed nothing.
    EXPECT_EQ(pixelsOf(5).size(), 64000u - 5 * 64u);
}

}  // namespace
