// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/pc/machine.h"
#include "host/realtime/picture_layout.h"
#include "host/pictures/picture_scaler.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace {

TEST(SdlPictureLayout, FourToThreeBetweenBlackBars) {
    struct Case {
        int width, height;
        host::PictureRect expected;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},     {1200, 600, {200, 0, 800, 600}}, {800, 1000, {0, 200, 800, 600}},
        {1920, 1080, {240, 0, 1440, 1080}}, {641, 480, {0, 0, 640, 480}},  {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        host::PictureRect r = host::fitPicture(c.width, c.height);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(SdlPictureLayout, PrescaleReachesTheTargetByAWholeFactor) {
    EXPECT_EQ(host::prescaleFactor(320, 960, 8192), 3);
    EXPECT_EQ(host::prescaleFactor(200, 720, 8192), 4);
    EXPECT_EQ(host::prescaleFactor(640, 960, 8192), 2);
    EXPECT_EQ(host::prescaleFactor(400, 720, 8192), 2);
    EXPECT_EQ(host::prescaleFactor(320, 200, 8192), 1);
    // The renderer's largest texture caps it.
    EXPECT_EQ(host::prescaleFactor(320, 5000, 4096), 12);
}

TEST(SdlPictureScaler, WholeFactorIsPlainNearestNeighbour) {
    host::ScaleAxis axis = host::makeScaleAxis(320, 960, 1 << 15);
    for (int o = 0; o < 960; ++o) {
        ASSERT_EQ(axis.first[o], o / 3);
        ASSERT_EQ(axis.weight[o], 0);
    }
    EXPECT_EQ(axis.reachBegin[5], 15);
    EXPECT_EQ(axis.reachEnd[5], 18);
}

// Every source row shows as 3 or 4 whole output rows at 200 -> 720: no row is
// smeared and none is much thicker than another, and the blends sit only
// between neighbours.
TEST(SdlPictureScaler, UnevenFactorKeepsRowsSharpAndEven) {
    for (auto [source, output] : {std::pair{200, 720}, {200, 1080}, {400, 720}, {320, 1440}, {200, 601}}) {
        SCOPED_TRACE(testing::Message() << source << " -> " << output);
        host::ScaleAxis axis = host::makeScaleAxis(source, output, 1 << 15);
        std::vector<int> pureRows(source, 0);
        int previous = 0;
        for (int o = 0; o < output; ++o) {
            ASSERT_GE(axis.first[o], previous);
            ASSERT_TRUE(axis.second[o] == axis.first[o] || axis.second[o] == axis.first[o] + 1)
                << "output " << o << " spans " << axis.first[o] << ".." << axis.second[o];
            if (axis.weight[o] == 0) ++pureRows[axis.first[o]];
            previous = axis.first[o];
        }
        const double scale = static_cast<double>(output) / source;
        std::set<int> thicknesses(pureRows.begin(), pureRows.end());
        for (int thickness : thicknesses) {
            EXPECT_GE(thickness, static_cast<int>(scale) - 1);
            EXPECT_LE(thickness, static_cast<int>(scale) + 1);
        }
        EXPECT_EQ(axis.first.front(), 0);
        EXPECT_EQ(axis.second.back(), source - 1);
    }
}

TEST(SdlPictureScaler, ScaledPixelsAreSourceColoursOrBlendsOfNeighbours) {
    const int w = 16, h = 10;
    std::vector<uint32_t> source(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) source[y * w + x] = ((x + y) % 2) ? 0xFFFFFF : 0x000000;
    host::ScaleAxis xAxis = host::makeScaleAxis(w, 48, 1 << 15);
    host::ScaleAxis yAxis = host::makeScaleAxis(h, 36, 1 << 15);
    std::vector<uint32_t> out(48 * 36, 0xDEADBEEF);
    host::scaleRegion(source.data(), w, xAxis, yAxis, {0, 0, 48, 36}, out.data(), 48);
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 48; ++x) {
            uint32_t p = out[y * 48 + x];
            ASSERT_EQ(p >> 24, 0u);
            // Grey values only: channels stay equal.
            ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
            ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
        }
    }
    // Columns are an exact 3x: output column 4 is source column 1, row 0 is white there.
    EXPECT_EQ(out[4], 0xFFFFFFu);
    EXPECT_EQ(out[0], 0x000000u);
}

// The screen in palette indices, written as the games write it (each change
// marked), with the picture converted from it and the axes of a 960x720
// window.
struct ChangeFixture {
    static constexpr int w = 320, h = 200;
    std::vector<uint8_t> now = std::vector<uint8_t>(w * h, 0);
    std::vector<uint8_t> shown = std::vector<uint8_t>(w * h, 0);
    std::vector<uint32_t> converted = std::vector<uint32_t>(w * h, 0);
    uint32_t colours[256] = {};
    host::ScaleAxis xAxis = host::makeScaleAxis(w, 960, 1 << 15);
    host::ScaleAxis yAxis = host::makeScaleAxis(h, 720, 1 << 15);
    host::VideoMarks marks;
    host::PictureChanges changes;

    ChangeFixture() {
        for (int i = 0; i < 256; ++i) colours[i] = 0x010101u * static_cast<uint32_t>(i);
        colours[2] = 0x00FF00;
        colours[15] = 0xFFFFFF;
        marks.clear();
    }
    void put(int at, uint8_t value) {
        if (now[at] == value) return;
        now[at] = value;
        converted[at] = colours[value];
        marks.add(at, 1);
    }
    // What changed since the last look, through the axes.
    const host::PictureChanges& look() {
        changes.clear();
        changes.addMarks(marks, w, now.data(), shown.data());
        changes.map(xAxis, yAxis);
        marks.clear();
        return changes;
    }
};

TEST(SdlPictureScaler, OnlyWhatChangedIsRedrawn) {
    ChangeFixture f;
    const int w = f.w;
    const host::ScaleAxis& xAxis = f.xAxis;
    const host::ScaleAxis& yAxis = f.yAxis;
    EXPECT_TRUE(f.look().drawRegions().empty());
    EXPECT_TRUE(f.changes.regions().empty());

    f.put(100 * w + 50, 15);  // a star
    f.put(100 * w + 51, 15);  // its neighbour: one region with it
    f.put(5 * w + 300, 2);
    const auto& drawn = f.look().drawRegions();
    ASSERT_EQ(drawn.size(), 2u);
    // Exactly the output pixels the changed pixels reach, by rows: column
    // 300 is output columns 900..902, columns 50..51 are 150..155.
    EXPECT_EQ(drawn[0].x0, 900);
    EXPECT_EQ(drawn[0].x1, 903);
    EXPECT_EQ(drawn[0].y0, yAxis.reachBegin[5]);
    EXPECT_EQ(drawn[0].y1, yAxis.reachEnd[5]);
    EXPECT_EQ(drawn[1].x0, 150);
    EXPECT_EQ(drawn[1].x1, 156);
    EXPECT_EQ(drawn[1].y0, yAxis.reachBegin[100]);
    EXPECT_EQ(drawn[1].y1, yAxis.reachEnd[100]);
    EXPECT_EQ(f.changes.regions().size(), 2u);

    // Nothing written since: nothing to draw.
    EXPECT_TRUE(f.look().drawRegions().empty());

    // A star's old and new place, rows apart: each drawn apart (the rows
    // between did not change), one rectangle for the window over both.
    f.put(16 * w + 8, 15);
    f.look();
    f.put(16 * w + 8, 0);
    f.put(19 * w + 8, 15);
    f.look();
    ASSERT_EQ(f.changes.drawRegions().size(), 2u);
    EXPECT_EQ(f.changes.drawRegions()[0].y1, yAxis.reachEnd[16]);
    EXPECT_EQ(f.changes.drawRegions()[1].y0, yAxis.reachBegin[19]);
    ASSERT_EQ(f.changes.regions().size(), 1u);
    EXPECT_EQ(f.changes.regions()[0].x0, xAxis.reachBegin[8]);
    EXPECT_EQ(f.changes.regions()[0].y0, yAxis.reachBegin[16]);
    EXPECT_EQ(f.changes.regions()[0].y1, yAxis.reachEnd[19]);

    // Far apart in rows they stay two rectangles.
    f.put(19 * w + 8, 0);
    f.put(60 * w + 8, 15);
    EXPECT_EQ(f.look().regions().size(), 2u);
}

// Rows written one after another over the same columns (a glyph, a block)
// are one region; a range that goes on over rows is cut at the row ends.
TEST(SdlPictureScaler, RowsAndRunsJoin) {
    ChangeFixture f;
    for (int y = 40; y < 48; ++y)
        for (int x = 16; x < 24; ++x) f.put(y * f.w + x, 7);
    f.look();
    ASSERT_EQ(f.changes.rects().size(), 1u);
    EXPECT_EQ(f.changes.rects()[0].x0, 16);
    EXPECT_EQ(f.changes.rects()[0].y0, 40);
    EXPECT_EQ(f.changes.rects()[0].x1, 24);
    EXPECT_EQ(f.changes.rects()[0].y1, 48);

    f.changes.clear();
    f.marks.clear();
    // One run from the end of row 10 into row 12.
    for (int at = 10 * f.w + 300; at < 10 * f.w + 700; ++at) f.now[at] = 5;
    f.marks.add(10 * f.w + 300, 400);
    f.changes.addMarks(f.marks, f.w, f.now.data(), f.shown.data());
    const auto& rects = f.changes.rects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].x0, 300);
    EXPECT_EQ(rects[0].x1, 320);
    EXPECT_EQ(rects[1].x0, 0);
    EXPECT_EQ(rects[1].x1, 320);
    EXPECT_EQ(rects[1].y0, 11);
    EXPECT_EQ(rects[2].x1, 60);
    EXPECT_EQ(rects[2].y0, 12);
}

// What a step wrote, gathered by rows: a line erased and drawn again in one
// step is drawn once, changes a few pixels apart in a row are drawn as one,
// and a row with more separate changes than it keeps apart still covers
// every one of them.
TEST(SdlPictureScaler, ChangesInARowAreGatheredOnce) {
    ChangeFixture f;
    for (int pass = 0; pass < 2; ++pass)  // erased, then drawn again
        for (int x = 76; x < 225; ++x) {
            f.put(30 * f.w + x, 0);
            f.put(30 * f.w + x, 9);
        }
    f.look();
    ASSERT_EQ(f.changes.rects().size(), 1u);
    EXPECT_EQ(f.changes.rects()[0].x0, 76);
    EXPECT_EQ(f.changes.rects()[0].x1, 225);

    // Erased and drawn again in the same place, a line is no change; only
    // the pixels that end up other than shown are drawn, even in a run
    // marked whole.
    for (int x = 76; x < 225; ++x) {
        f.put(30 * f.w + x, 0);
        f.put(30 * f.w + x, 9);
    }
    EXPECT_TRUE(f.look().drawRegions().empty());
    for (int x = 76; x < 225; ++x) f.now[40 * f.w + x] = x == 100 || x == 101 ? 3 : 0;
    f.marks.add(40 * f.w + 76, 149);
    f.look();
    ASSERT_EQ(f.changes.rects().size(), 1u);
    EXPECT_EQ(f.changes.rects()[0].x0, 100);
    EXPECT_EQ(f.changes.rects()[0].x1, 102);

    struct Case {
        const char* name;
        std::vector<int> columns;
        size_t rects;
    };
    const int gap = host::PictureChanges::kJoinedGapPixels;
    std::vector<int> many;
    for (int k = 0; k < 3 * host::PictureChanges::kSpansPerRow; ++k) many.push_back(13 * k + 2 * (k % 3));
    for (const Case& c : {Case{"close", {10, 10 + gap + 1}, 1}, Case{"apart", {10, 10 + gap + 2}, 2},
                          Case{"bridged", {10, 12 + 2 * gap, 40, 11 + gap}, 2},
                          Case{"many", many, static_cast<size_t>(host::PictureChanges::kSpansPerRow)}}) {
        SCOPED_TRACE(c.name);
        f.changes.clear();
        for (int x : c.columns) f.changes.add(x, 7, x + 1, 9);
        const std::vector<host::ScaleRegion>& rects = f.changes.rects();
        EXPECT_EQ(rects.size(), c.rects);
        for (int x : c.columns) {
            const bool covered = std::any_of(rects.begin(), rects.end(), [&](const host::ScaleRegion& r) {
                return r.x0 <= x && x < r.x1 && r.y0 == 7 && r.y1 == 9;
            });
            EXPECT_TRUE(covered) << "column " << x;
        }
        for (size_t k = 1; k < rects.size(); ++k) EXPECT_GT(rects[k].x0, rects[k - 1].x1 + gap);
    }
}

// Redrawing only the draw regions after a change gives the picture that
// scaling the changed screen whole gives, and every redrawn pixel lies in a
// region that the window is told to update: for stars, a line of text and
// a block, at a whole and an uneven window size.
TEST(SdlPictureScaler, DrawingTheChangesGivesTheWholeNewPicture) {
    struct Case {
        const char* name;
        int outW, outH;
    };
    for (const Case& c : {Case{"960x720", 960, 720}, Case{"1440x1080", 1440, 1080}, Case{"701x333", 701, 333},
                          Case{"320x240", 320, 240}}) {
        SCOPED_TRACE(c.name);
        ChangeFixture f;
        f.xAxis = host::makeScaleAxis(f.w, c.outW, 1 << 15);
        f.yAxis = host::makeScaleAxis(f.h, c.outH, 1 << 15);
        uint32_t seed = 99;
        auto random = [&](int n) {
            seed = seed * 1103515245 + 12345;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        for (int i = 0; i < f.w * f.h; ++i) f.put(i, static_cast<uint8_t>(random(4) == 0 ? random(256) : 0));
        f.marks.clear();
        f.shown = f.now;
        std::vector<uint32_t> window(static_cast<size_t>(c.outW) * c.outH, 0);
        host::scaleRegion(f.converted.data(), f.w, f.xAxis, f.yAxis, {0, 0, c.outW, c.outH}, window.data(), c.outW);

        for (int i = 0; i < 80; ++i) {
            const int star = random(200) * f.w + 4 * i;
            f.put(star, f.now[star] ^ 15);
            f.put(star + f.w * random(4), 15);  // the new place, perhaps the same
        }
        for (int x = 40; x < 200; ++x) f.put(120 * f.w + x, static_cast<uint8_t>(random(256)));  // text
        for (int y = 150; y < 170; ++y)
            for (int x = 10; x < 30; ++x) f.put(y * f.w + x, 7);  // a block
        for (int x = 0; x < f.w; x += 5) f.put(60 * f.w + x, static_cast<uint8_t>(random(256)));  // dots
        for (int x = 76; x < 225; ++x) f.put(70 * f.w + x, 0);  // a line erased
        for (int x = 76; x < 225; ++x) f.put(72 * f.w + x, 9);  // and drawn lower
        f.look();
        std::vector<uint32_t> updated(window.size(), 0);
        for (const host::ScaleRegion& r : f.changes.drawRegions()) {
            host::scaleRegion(f.converted.data(), f.w, f.xAxis, f.yAxis, r, window.data(), c.outW);
            for (int y = r.y0; y < r.y1; ++y)
                for (int x = r.x0; x < r.x1; ++x) updated[static_cast<size_t>(y) * c.outW + x] |= 1;
        }
        for (const host::ScaleRegion& r : f.changes.regions())
            for (int y = r.y0; y < r.y1; ++y)
                for (int x = r.x0; x < r.x1; ++x) updated[static_cast<size_t>(y) * c.outW + x] |= 2;
        EXPECT_EQ(std::count(updated.begin(), updated.end(), 1u), 0) << "drawn but not updated";

        std::vector<uint32_t> whole(window.size(), 0);
        host::scaleRegion(f.converted.data(), f.w, f.xAxis, f.yAxis, {0, 0, c.outW, c.outH}, whole.data(), c.outW);
        ASSERT_EQ(window, whole);
        // A star is drawn as what its own pixels reach: far less than the window.
        size_t drawn = 0;
        for (const host::ScaleRegion& r : f.changes.drawRegions())
            drawn += static_cast<size_t>(r.x1 - r.x0) * static_cast<size_t>(r.y1 - r.y0);
        EXPECT_LT(drawn, window.size() / 10);
    }
}

// Scaling a region gives the same pixels as scaling the whole picture, at
// window sizes with whole and uneven factors and regions at any offset.
TEST(SdlPictureScaler, RegionsMatchTheWholePicture) {
    const int w = 40, h = 25;
    std::vector<uint32_t> source(w * h);
    uint32_t seed = 12345;
    for (uint32_t& p : source) {
        seed = seed * 1103515245 + 12345;
        p = (seed >> 8) & 0xFFFFFF;
    }
    for (auto [outW, outH] : {std::pair{120, 90}, {97, 73}, {333, 250}}) {
        SCOPED_TRACE(testing::Message() << outW << "x" << outH);
        host::ScaleAxis xAxis = host::makeScaleAxis(w, outW, 1 << 15);
        host::ScaleAxis yAxis = host::makeScaleAxis(h, outH, 1 << 15);
        std::vector<uint32_t> whole(outW * outH, 0), parts(outW * outH, 0);
        host::scaleRegion(source.data(), w, xAxis, yAxis, {0, 0, outW, outH}, whole.data(), outW);
        for (int y0 = 0; y0 < outH; y0 += 7)
            for (int x0 = 0; x0 < outW; x0 += 11)
                host::scaleRegion(source.data(), w, xAxis, yAxis,
                                  {x0, y0, std::min(x0 + 11, outW), std::min(y0 + 7, outH)}, parts.data(), outW);
        ASSERT_EQ(whole, parts);
    }
}

// What the scaler is to give, pixel by pixel from the axes: a blend of the
// two rows' blends across, as a linear filter over the enlarged picture.
uint32_t blendReference(uint32_t p, uint32_t q, uint32_t share) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t a = (p >> shift) & 0xFF, b = (q >> shift) & 0xFF;
        out |= ((a * (256 - share) + b * share + 128) >> 8) << shift;
    }
    return out;
}

// The fast paths of scaleRegion (spans copied, rows repeated, blended rows
// built from the row above) give exactly what the axes say, for every kind
// of scaling and at window sizes with whole and uneven factors.
TEST(SdlPictureScaler, EveryPixelIsWhatItsAxesSay) {
    const int w = 40, h = 25;
    std::vector<uint32_t> source(w * h);
    uint32_t seed = 777;
    for (uint32_t& p : source) {
        seed = seed * 1103515245 + 12345;
        p = (seed >> 8) & 0xFFFFFF;
    }
    struct Case {
        const char* name;
        int outW, outH, limitW, limitH;
    };
    const Case cases[] = {
        {"sharp, whole", 120, 100, 1 << 15, 1 << 15}, {"sharp, uneven", 97, 73, 1 << 15, 1 << 15},
        {"sharp, larger", 333, 250, 1 << 15, 1 << 15}, {"smooth", 150, 91, w, h},
        {"smaller than the source", 30, 20, 1 << 15, 1 << 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScaleAxis xAxis = host::makeScaleAxis(w, c.outW, c.limitW);
        host::ScaleAxis yAxis = host::makeScaleAxis(h, c.outH, c.limitH);
        // The spans are the axis itself, in runs.
        for (const host::ScaleAxis* axis : {&xAxis, &yAxis}) {
            int next = 0;
            for (size_t k = 0; k < axis->spans.size(); ++k) {
                const host::ScaleSpan& span = axis->spans[k];
                ASSERT_LT(next, span.end);
                for (int o = next; o < span.end; ++o) {
                    ASSERT_EQ(axis->first[o], span.first);
                    ASSERT_EQ(axis->second[o], span.second);
                    ASSERT_EQ(axis->weight[o], span.weight);
                    ASSERT_EQ(axis->spanOf[o], static_cast<int>(k));
                }
                next = span.end;
            }
            ASSERT_EQ(next, static_cast<int>(axis->first.size()));
        }
        std::vector<uint32_t> out(c.outW * c.outH, 0xDEADBEEF);
        host::scaleRegion(source.data(), w, xAxis, yAxis, {0, 0, c.outW, c.outH}, out.data(), c.outW);
        for (int y = 0; y < c.outH; ++y) {
            for (int x = 0; x < c.outW; ++x) {
                auto across = [&](int s) {
                    const uint32_t* row = source.data() + s * w;
                    return blendReference(row[xAxis.first[x]], row[xAxis.second[x]], xAxis.weight[x]);
                };
                const uint32_t expected =
                    blendReference(across(yAxis.first[y]), across(yAxis.second[y]), yAxis.weight[y]);
                ASSERT_EQ(out[y * c.outW + x], expected) << "at " << x << ", " << y;
            }
        }
    }
}

// From palette indices through the colours (the window's way) the scaler
// gives exactly what it gives from the converted picture.
TEST(SdlPictureScaler, IndicesThroughColoursScaleAsConvertedPixels) {
    const int w = 40, h = 25;
    uint32_t colours[256];
    uint32_t seed = 4242;
    auto next = [&] {
        seed = seed * 1103515245 + 12345;
        return seed >> 8;
    };
    for (uint32_t& c : colours) c = next() & 0xFFFFFF;
    for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x0F}}) {
        SCOPED_TRACE(testing::Message() << "mask " << int{mask});
        std::vector<uint8_t> indices(w * h);
        for (uint8_t& i : indices) i = static_cast<uint8_t>(next());
        std::vector<uint32_t> converted(w * h);
        for (int i = 0; i < w * h; ++i) converted[i] = colours[indices[i] & mask];
        for (auto [outW, outH, limit] : {std::tuple{120, 100, 1 << 15}, {97, 73, 1 << 15}, {150, 91, 40}}) {
            host::ScaleAxis xAxis = host::makeScaleAxis(w, outW, limit);
            host::ScaleAxis yAxis = host::makeScaleAxis(h, outH, limit == 40 ? h : limit);
            std::vector<uint32_t> fromColours(outW * outH, 0), fromIndices(outW * outH, 1);
            host::scaleRegion(converted.data(), w, xAxis, yAxis, {0, 0, outW, outH}, fromColours.data(), outW);
            host::scaleRegion(indices.data(), colours, mask, w, xAxis, yAxis, {0, 0, outW, outH}, fromIndices.data(),
                              outW);
            ASSERT_EQ(fromColours, fromIndices) << outW << "x" << outH;
        }
    }
}

TEST(SdlPictureScaler, SmoothScalingBlendsFromTheSource) {
    // Linear from 320 source pixels to 960: a third of the outputs copy one,
    // the others blend neighbours by a third.
    host::ScaleAxis axis = host::makeScaleAxis(320, 960, 320);
    EXPECT_EQ(axis.first[4], 1);
    EXPECT_EQ(axis.weight[4], 0);
    EXPECT_EQ(axis.first[5], 1);
    EXPECT_EQ(axis.second[5], 2);
    EXPECT_EQ(axis.weight[5], 85);
    EXPECT_EQ(axis.first[6], 1);
    EXPECT_EQ(axis.weight[6], 171);
}

// Every option at a few window sizes: the picture's rectangle in the window.
TEST(SdlPictureLayout, OptionsPlaceThePicture) {
    using host::Aspect;
    using host::Scaling;
    struct Case {
        const char* name;
        Scaling scaling;
        Aspect aspect;
        int outW, outH, srcW, srcH;
        host::PictureRect expected;
    };
    const Case cases[] = {
        {"sharp 4:3 is the 4:3 fit", Scaling::Sharp, Aspect::FourThree, 1920, 1080, 320, 200,
         {240, 0, 1440, 1080}},
        {"smooth 4:3 alike", Scaling::Smooth, Aspect::FourThree, 960, 720, 320, 200,
         {0, 0, 960, 720}},
        {"sharp square: 8:5", Scaling::Sharp, Aspect::Square, 960, 720, 320, 200,
         {0, 60, 960, 600}},
        {"square in a wide window", Scaling::Smooth, Aspect::Square, 1920, 1080, 320, 200,
         {96, 0, 1728, 1080}},
        {"integer square", Scaling::Integer, Aspect::Square, 1920, 1080, 320, 200,
         {160, 40, 1600, 1000}},
        {"integer 4:3: pixels 4 by 5", Scaling::Integer, Aspect::FourThree, 1920, 1080, 320, 200,
         {320, 40, 1280, 1000}},
        {"integer 4:3 exact at 5 by 6", Scaling::Integer, Aspect::FourThree, 1600, 1200, 320, 200,
         {0, 0, 1600, 1200}},
        {"integer 4:3 at 960x720", Scaling::Integer, Aspect::FourThree, 960, 720, 320, 200,
         {0, 60, 960, 600}},
        {"integer, text screen once", Scaling::Integer, Aspect::FourThree, 960, 720, 640, 400,
         {160, 160, 640, 400}},
        {"integer, narrow window: smaller, not stretched", Scaling::Integer, Aspect::Square, 700,
         1000, 320, 200, {30, 300, 640, 400}},
        {"integer, too small for once: scaled down", Scaling::Integer, Aspect::FourThree, 320, 240,
         640, 400, {0, 0, 320, 240}},
        {"integer square, too small: 8:5 scaled down", Scaling::Integer, Aspect::Square, 320, 240,
         640, 400, {0, 20, 320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::PictureRect r = host::layoutPicture(c.outW, c.outH, c.srcW, c.srcH, {c.scaling, c.aspect});
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
    // The defaults are today's picture.
    host::PictureOptions defaults;
    EXPECT_EQ(defaults.scaling, Scaling::Sharp);
    EXPECT_EQ(defaults.aspect, Aspect::FourThree);
}

}  // namespace
