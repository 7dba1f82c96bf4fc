// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/random.h"
#include "host/host.h"
#include "platform/screen.h"
#include "stars/stars.h"
#include "support/headless_fixture.h"

#include <algorithm>

namespace {

class StarField : public test::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        seedRandom(1234.5);
        setGraphicsMode();
        placeStars();
        randomiseStarSpeeds(3, 1);
    }
    uint8_t* screen() { return host::vgaMemory(); }
    // Puts star i at (4i, row) with a step of `rows` rows.
    void put(int i, int row, int rows) {
        stars.starOffset[i] = static_cast<uint16_t>(320 * row + 4 * i);
        stars.starStep[i] = static_cast<int16_t>(320 * rows);
    }
};

TEST_F(StarField, PlacedInTheirColumnsWithSpeedsInRange) {
    for (int i = 0; i < kStarCount; ++i) {
        EXPECT_EQ(stars.starOffset[i] % 320, 4 * i);
        EXPECT_LT(stars.starOffset[i] / 320, 200);
        EXPECT_TRUE(stars.starStep[i] == 320 || stars.starStep[i] == 640 || stars.starStep[i] == 960)
            << "star " << i << " steps " << stars.starStep[i] << ", not 320, 640 or 960";
    }
    randomiseStarSpeeds(1, 1);
    EXPECT_TRUE(std::all_of(stars.starStep, stars.starStep + kStarCount, [](int16_t s) { return s == 320; }));
}

TEST_F(StarField, ClearScreenLeavesOnlyTheEightyStars) {
    std::fill(screen(), screen() + 64000, 7);
    clearScreen();
    EXPECT_EQ(std::count(screen(), screen() + 64000, 15), 80);
    EXPECT_EQ(std::count(screen(), screen() + 64000, 0), 64000 - 80);
    EXPECT_EQ(virtualTimeUs(), 10000);  // one star step
}

TEST_F(StarField, MoveEraseAndRestartAtTheTop) {
    randomiseStarSpeeds(1, 1);
    put(3, 50, 2);
    put(10, 199, 1);
    put(79, 198, 7);
    stepStars(1, 1);
    // Stars that ran off the bottom start again in row 0 of their own column.
    EXPECT_EQ(stars.starOffset[10], 40);
    EXPECT_EQ(stars.starOffset[79], 316);
    EXPECT_EQ(stars.starStep[79], 320);
    const int32_t was3 = stars.starOffset[3];
    stepStars(1, 1);
    EXPECT_EQ(stars.starOffset[3], was3 + 640);
    EXPECT_EQ(screen()[was3], 0);  // its old pixel pair was erased
    EXPECT_EQ(screen()[stars.starOffset[3]], 15);
}

TEST_F(StarField, PassBehindDrawingsWithoutDamagingThem) {
    randomiseStarSpeeds(1, 1);
    put(5, 10, 1);
    // A drawing in rows 11..12 of the star's column.
    for (int row = 11; row <= 12; ++row) screen()[320 * row + 20] = 40;
    stepStars(1, 1);  // row 11: hidden
    EXPECT_EQ(screen()[320 * 11 + 20], 40);
    stepStars(1, 1);  // row 12: hidden, and row 11 is not erased
    EXPECT_EQ(screen()[320 * 11 + 20], 40);
    EXPECT_EQ(screen()[320 * 12 + 20], 40);
    stepStars(1, 1);  // row 13: visible again
    EXPECT_EQ(screen()[320 * 13 + 20], 15);
    EXPECT_EQ(screen()[320 * 12 + 20], 40);
}

TEST_F(StarField, EraseOnlyAWhitePixelWithABlackRightNeighbour) {
    randomiseStarSpeeds(1, 1);
    put(6, 100, 1);
    put(7, 100, 1);
    const int32_t a = 320 * 100 + 24, b = 320 * 100 + 28;
    screen()[a] = 15;      // looks like a star: erased
    screen()[a + 1] = 0;
    screen()[b] = 15;      // white with a coloured neighbour: kept
    screen()[b + 1] = 9;
    stepStars(1, 1);
    EXPECT_EQ(screen()[a], 0);
    EXPECT_EQ(screen()[b], 15);
    EXPECT_EQ(screen()[b + 1], 9);
}

TEST_F(StarField, FastStarsStayInsideTheFrameBuffer) {
    // Far beyond any level a run reaches: steps are held to what 16 bits carry.
    randomiseStarSpeeds(1000, 500);
    for (int k = 0; k < 50; ++k) stepStars(1000, 500);
    for (int i = 0; i < kStarCount; ++i) {
        EXPECT_GT(stars.starStep[i], 0);
        EXPECT_LE(stars.starOffset[i], 63999);
        EXPECT_EQ(stars.starOffset[i] % 320, 4 * i);
    }
}

TEST_F(StarField, DefaultPaletteBlocks) {
    const uint8_t* dac = host::dacPalette();
    auto rgb = [&](int i) { return std::to_array({dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]}); };
    EXPECT_EQ(rgb(6), (std::array<uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(rgb(16), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(25), (std::array<uint8_t, 3>{32, 32, 32}));
    EXPECT_EQ(rgb(31), (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(rgb(32), (std::array<uint8_t, 3>{0, 0, 63}));
    EXPECT_EQ(rgb(48), (std::array<uint8_t, 3>{0, 63, 0}));
    EXPECT_EQ(rgb(120), (std::array<uint8_t, 3>{0, 28, 0}));
    EXPECT_EQ(rgb(192), (std::array<uint8_t, 3>{0, 16, 0}));
    EXPECT_EQ(rgb(79), (std::array<uint8_t, 3>{31, 39, 63}));
    for (int i = 248; i < 256; ++i) EXPECT_EQ(rgb(i), (std::array<uint8_t, 3>{0, 0, 0})) << i;
}

}  // namespace
