// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// One font of glyphs 8 pixels wide, stored as one byte a row from the top, with the leftmost pixel
// in the highest bit.
struct FontCase {
    int cellHeight;
    int baseline;  // first row below the letters' base line
    // The whole cell, blank rows included: it is compared as a vector, so it needs exactly
    // cellHeight entries. 0x30 is 00110000, two pixels left of the middle.
    std::vector<uint8_t> letterA;
};

void PrintTo(const FontCase& c, std::ostream* out) { *out << "8x" << c.cellHeight; }

const FontCase kFonts[] = {
    {8, 7, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
    {14, 11, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
    {16, 12, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
};

// Copies one glyph, a byte for each row. cellHeight has to be 8, 14 or 16: other heights get a
// 16-row glyph, and copying 17 rows would run past its end.
std::vector<uint8_t> rows(int cellHeight, uint8_t code) {
    const uint8_t* glyph = host::romGlyph(cellHeight, code);
    return {glyph, glyph + cellHeight};
}

// Each set bit is a pixel, so a full cell of 14 rows counts 14 * 8 = 112.
int pixelCount(const std::vector<uint8_t>& glyph) {
    int count = 0;
    for (uint8_t row : glyph) count += std::popcount(row);
    return count;
}

class RomFontTest : public ::testing::TestWithParam<FontCase> {};

// Comparing two truth values checks both ways: the three blank codes have no pixel, and every
// other code has at least one. The loop counts in int because a uint8_t would wrap before reaching
// 256.
TEST_P(RomFontTest, OnlyTheBlankCodesAreBlank) {
    const int h = GetParam().cellHeight;
    for (int code = 0; code < 256; ++code) {
        const bool blank = code == 0 || code == 32 || code == 255;
        EXPECT_EQ(pixelCount(rows(h, static_cast<uint8_t>(code))) == 0, blank) << "code " << code;
    }
}

TEST_P(RomFontTest, FullBlockFillsTheCell) {
    const int h = GetParam().cellHeight;
    EXPECT_EQ(rows(h, 219), std::vector<uint8_t>(static_cast<size_t>(h), 0xFF));
    // Half blocks: lower 220, left 221, right 222, upper 223 split the cell exactly.
    for (int r = 0; r < h; ++r) {
        EXPECT_EQ(rows(h, 221)[r], 0xF0) << "row " << r;
        EXPECT_EQ(rows(h, 222)[r], 0x0F) << "row " << r;
        // All pixels set in the OR and none in the AND mean that each pixel belongs to exactly one
        // half, whichever row the split falls on.
        EXPECT_EQ(rows(h, 220)[r] | rows(h, 223)[r], 0xFF) << "row " << r;
        EXPECT_EQ(rows(h, 220)[r] & rows(h, 223)[r], 0x00) << "row " << r;
    }
}

// Medium is pinned to half the cell, and the other two only have to lie on either side of it. For
// 16 rows medium is 64 of 128 pixels, light 1 to 63 and dark 65 to 127.
TEST_P(RomFontTest, ShadesGetDarkerInOrder) {
    const int h = GetParam().cellHeight;
    const int light = pixelCount(rows(h, 176));
    const int medium = pixelCount(rows(h, 177));
    const int dark = pixelCount(rows(h, 178));
    EXPECT_GT(light, 0);
    EXPECT_LT(light, medium);
    EXPECT_EQ(medium, 4 * h);  // every other pixel
    EXPECT_LT(medium, dark);
    EXPECT_LT(dark, 8 * h);
}

TEST_P(RomFontTest, BoxLinesJoinAcrossCells) {
    const int h = GetParam().cellHeight;
    const std::vector<uint8_t> horizontal = rows(h, 196);  // ─
    const std::vector<uint8_t> vertical = rows(h, 179);    // │
    const std::vector<uint8_t> cross = rows(h, 197);       // ┼

    // Ends as the last row with pixels, should the line be more than one row thick. The ASSERT
    // after the loop stops the test before -1 could be used as an index into cross.
    int lineRow = -1;
    for (int r = 0; r < h; ++r) {
        if (horizontal[r] == 0) continue;
        EXPECT_EQ(horizontal[r], 0xFF) << "a horizontal line touches both cell edges";
        lineRow = r;
    }
    ASSERT_GE(lineRow, 0) << "the horizontal line glyph has no row set";

    // The top row serves as the pattern for the whole height. The cross has to contain these bits
    // in each row but may have more, as it does where the horizontal line passes.
    const uint8_t column = vertical[0];
    ASSERT_NE(column, 0) << "the vertical line glyph has no pixel in its top row";
    for (int r = 0; r < h; ++r) {
        EXPECT_EQ(vertical[r], column) << "a vertical line runs from top to bottom, row " << r;
        EXPECT_EQ(cross[r] & column, column) << "row " << r;
    }
    EXPECT_EQ(cross[lineRow], 0xFF);
    // Double lines: ═ (205) meets ╬ (206) edge to edge, ║ (186) runs the full height.
    for (int r = 0; r < h; ++r) EXPECT_EQ(rows(h, 186)[r], rows(h, 186)[0]) << "row " << r;
    EXPECT_EQ(rows(h, 205).front() | rows(h, 205).back(), 0) << "double line inside the cell";
}

TEST_P(RomFontTest, LetterRowsAndDescender) {
    const FontCase& font = GetParam();
    EXPECT_EQ(rows(font.cellHeight, 'A'), font.letterA);
    const std::vector<uint8_t> g = rows(font.cellHeight, 'g');
    // Counts pixels from the base line down. In the 8-row font that is row 7 alone, in the 14-row
    // font rows 11 to 13. The 'x' must have none there, which shows that baseline is not set too
    // high.
    int below = 0;
    for (int r = font.baseline; r < font.cellHeight; ++r) below += std::popcount(g[r]);
    EXPECT_GT(below, 0) << "'g' reaches below the base line";
    const std::vector<uint8_t> x = rows(font.cellHeight, 'x');
    for (int r = font.baseline; r < font.cellHeight; ++r) EXPECT_EQ(x[r], 0) << "row " << r;
}

TEST_P(RomFontTest, PictureGlyphsAreDrawn) {
    const int h = GetParam().cellHeight;
    EXPECT_GT(pixelCount(rows(h, 1)), 0);    // ☺
    EXPECT_GT(pixelCount(rows(h, 127)), 0);  // ⌂
    EXPECT_NE(rows(h, 1), rows(h, 2));       // ☺ and ☻ differ
    EXPECT_GT(pixelCount(rows(h, 2)), pixelCount(rows(h, 1)));
    EXPECT_NE(rows(h, 129), rows(h, 'u'));   // ü has its dots
}

INSTANTIATE_TEST_SUITE_P(AllHeights, RomFontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& param) {
                             return "Height" + std::to_string(param.param.cellHeight);
                         });

// Compares the pointers and not the rows: the fallback has to give the very same glyph, and no row
// is read for a height such as 1000.
TEST(RomFontFallback, OtherHeightsUseTheEightBySixteenFont) {
    for (int height : {0, -1, 1, 9, 15, 17, 1000}) {
        for (int code : {0, 65, 219, 255})
            EXPECT_EQ(host::romGlyph(height, static_cast<uint8_t>(code)),
                      host::romGlyph(16, static_cast<uint8_t>(code)))
                << "height " << height << " code " << code;
    }
    // The fallback checks would also pass if all heights shared one font, so the three real ones
    // must have separate glyphs.
    EXPECT_NE(host::romGlyph(8, 65), host::romGlyph(14, 65));
    EXPECT_NE(host::romGlyph(14, 65), host::romGlyph(16, 65));
}

}  // namespace
