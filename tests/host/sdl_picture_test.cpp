#include <gtest/gtest.h>

#include "host/picture_layout.h"
#include "host/sdl/picture_scaler.h"

#include <set>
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
            ASSERT_TRUE(axis.second[o] == axis.first[o] || axis.second[o] == axis.first[o] + 1);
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

TEST(SdlPictureScaler, OnlyWhatChangedIsRedrawn) {
    const int w = 320, h = 200;
    std::vector<uint32_t> before(w * h, 0), after(w * h, 0);
    host::ScaleAxis xAxis = host::makeScaleAxis(w, 960, 1 << 15);
    host::ScaleAxis yAxis = host::makeScaleAxis(h, 720, 1 << 15);
    EXPECT_TRUE(host::changedRegions(before.data(), after.data(), w, h, xAxis, yAxis).empty());

    after[100 * w + 50] = 0xFFFFFF;  // one star: tile (6, 12)
    after[100 * w + 57] = 0xFFFFFF;  // same tile
    after[100 * w + 58] = 0xFFFFFF;  // the next tile: merges into one region
    after[5 * w + 300] = 0x00FF00;
    auto regions = host::changedRegions(before.data(), after.data(), w, h, xAxis, yAxis);
    ASSERT_EQ(regions.size(), 2u);
    // Exactly the output pixels the changed pixels reach: column 300 is
    // output columns 900..902, columns 50..58 are 150..176.
    EXPECT_EQ(regions[0].x0, 900);
    EXPECT_EQ(regions[0].x1, 903);
    EXPECT_EQ(regions[0].y0, yAxis.reachBegin[5]);
    EXPECT_EQ(regions[0].y1, yAxis.reachEnd[5]);
    EXPECT_EQ(regions[1].x0, 150);
    EXPECT_EQ(regions[1].x1, 177);
    EXPECT_EQ(regions[1].y0, yAxis.reachBegin[100]);
    EXPECT_EQ(regions[1].y1, yAxis.reachEnd[100]);

    // The picture shown is now the changed one: the same again changes nothing.
    EXPECT_EQ(before, after);
    EXPECT_TRUE(host::changedRegions(before.data(), after.data(), w, h, xAxis, yAxis).empty());

    // Changes in the same tile at different rows, the lower one further
    // left: one region over both.
    after[16 * w + 22] = 0x0000FF;
    after[20 * w + 17] = 0x0000FF;
    regions = host::changedRegions(before.data(), after.data(), w, h, xAxis, yAxis);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].x0, 51);
    EXPECT_EQ(regions[0].x1, 69);
    EXPECT_EQ(regions[0].y0, yAxis.reachBegin[16]);
    EXPECT_EQ(regions[0].y1, yAxis.reachEnd[20]);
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

}  // namespace
