// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's own PNG encoder, read back with libpng (and its sums
// checked against zlib's): every size of stored-block stream, the palettes
// of both shot kinds, and the same picture as the desktop's libpng writer.
#include "host/pictures/png_writer.h"
#include "host/pictures/stored_png.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct PictureSize {
    const char* name;
    int width;
    int height;
    int paletteEntries;
};

void PrintTo(const PictureSize& c, std::ostream* out) { *out << c.name; }

class StoredPngTest : public ::testing::TestWithParam<PictureSize> {};

TEST_P(StoredPngTest, LibpngReadsBackEveryPixelAndPaletteEntry) {
    const PictureSize size = GetParam();
    std::mt19937 random(static_cast<unsigned>(size.width * 1000 + size.height));
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % size.paletteEntries);
    std::vector<uint8_t> palette(static_cast<size_t>(size.paletteEntries) * 3);
    for (uint8_t& v : palette) v = static_cast<uint8_t>(random());

    test::ScratchDir dir;
    test::writeFile(dir / "own.png",
                    host::encodeIndexedPng(size.width, size.height, pixels.data(), palette.data(), size.paletteEntries));
    test::Shot own = test::readShot(dir / "own.png");
    EXPECT_EQ(own.width, size.width);
    EXPECT_EQ(own.height, size.height);
    EXPECT_EQ(own.colourType, 3);
    EXPECT_EQ(own.bitDepth, 8);
    EXPECT_EQ(own.interlace, 0);
    EXPECT_EQ(own.index, pixels);
    EXPECT_EQ(own.palette, palette);

    // The desktop's writer gives the same picture.
    std::string error;
    ASSERT_TRUE(host::writeIndexedPng((dir / "libpng.png").string(), size.width, size.height, pixels.data(),
                                      palette.data(), size.paletteEntries, error))
        << error;
    test::Shot desktop = test::readShot(dir / "libpng.png");
    EXPECT_EQ(desktop.index, own.index);
    EXPECT_EQ(desktop.palette, own.palette);
}

// Rows of width + 1 bytes: one stored block holds at most 65535.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredPngTest,
                         ::testing::Values(PictureSize{"OnePixel", 1, 1, 1}, PictureSize{"Vga320x200", 320, 200, 256},
                                           PictureSize{"Text640x400", 640, 400, 16},
                                           PictureSize{"ExactlyOneBlock", 254, 257, 256},
                                           PictureSize{"OneByteOverABlock", 65535, 1, 2},
                                           PictureSize{"ExactlyTwoBlocks", 65534, 2, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StoredPngSums, MatchZlibOnKnownAndLongInput) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    EXPECT_EQ(host::crc32Of(bytes, check.size()), 0xCBF43926u);
    EXPECT_EQ(host::adler32Of(bytes, check.size()), 0x091E01DEu);

    // All 0xFF is the input that makes the Adler sums grow fastest.
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x5A}}) {
        std::vector<uint8_t> data(3'000'000, fill);
        for (size_t i = 0; fill != 0xFF && i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        EXPECT_EQ(host::crc32Of(data.data(), data.size()), crc32(0, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(host::adler32Of(data.data(), data.size()), adler32(1, data.data(), static_cast<uInt>(data.size())));
    }
}

}  // namespace
