// The browser's picture: the enlarged RGBA picture always equals a plain
// nearest-neighbour enlargement of the screen through its colours, and the
// tiles marked as changed are exactly those where the picture changed.
#include "host/web/scaled_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace host {
namespace {

// A screen size in source pixels and the whole-number factors by which it is enlarged across and
// down.
struct Shape {
    const char* name;
    int width;
    int height;
    int factorX;
    int factorY;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class ScaledPictureTest : public ::testing::TestWithParam<Shape> {
protected:
    // Runs before each test, so each starts with a screen of zeros and a newly sized picture that
    // has not been updated yet.
    void SetUp() override {
        const Shape& shape = GetParam();
        numbers_.assign(static_cast<size_t>(shape.width) * shape.height, 0);
        // Gives each number a colour of its own, so a mixed-up number shows: 2 becomes 0xFF020406.
        // For 255 the product carries into the top byte, but that bit is already set there, and
        // the lower 24 bits still differ from all the others.
        for (int i = 0; i < 256; ++i) colours_[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
        picture_.resize(shape.width, shape.height, shape.factorX, shape.factorY);
    }

    // Whole-number division leads back from an enlarged pixel to its source: with a factor of 3,
    // columns 3 to 5 all come from source column 1.
    uint32_t expected(int scaledX, int scaledY) const {
        const Shape& shape = GetParam();
        return colours_[numbers_[static_cast<size_t>(scaledY / shape.factorY) * shape.width + scaledX / shape.factorX]];
    }

    // The picture is the enlargement of numbers_ through colours_.
    ::testing::AssertionResult showsScreen() const {
        for (int y = 0; y < picture_.scaledHeight(); ++y) {
            for (int x = 0; x < picture_.scaledWidth(); ++x) {
                const uint32_t shown = picture_.pixels()[static_cast<size_t>(y) * picture_.scaledWidth() + x];
                if (shown != expected(x, y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << shown
                                                         << ", not " << expected(x, y);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Hands back the marks and sets them to zero, so the next call tells only of what was marked
    // in between. A test has to call it before the step it wants to measure.
    std::vector<uint8_t> takeMarks() {
        const size_t tiles = static_cast<size_t>(picture_.tileColumns()) * picture_.tileRows();
        std::vector<uint8_t> marks(picture_.changedTiles(), picture_.changedTiles() + tiles);
        std::fill(picture_.changedTiles(), picture_.changedTiles() + tiles, uint8_t{0});
        return marks;
    }

    // The tiles in which some source pixel's colour differs between before and now.
    std::vector<uint8_t> tilesThatDiffer(const std::vector<uint32_t>& before) const {
        const Shape& shape = GetParam();
        // One entry for each tile, row by row as in changedTiles. Tiles are measured in source
        // pixels, so x and y are divided without the factors. Colours are compared and not
        // numbers, so a new number with the same colour marks nothing.
        std::vector<uint8_t> tiles(static_cast<size_t>(picture_.tileColumns()) * picture_.tileRows(), 0);
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                const size_t at = static_cast<size_t>(y) * shape.width + x;
                if (before[at] != colours_[numbers_[at]])
                    tiles[static_cast<size_t>(y / ScaledPicture::kTileHeight) * picture_.tileColumns() +
                          x / ScaledPicture::kTileWidth] = 1;
            }
        }
        return tiles;
    }

    // A snapshot of colours instead of numbers, so a later comparison catches changed pixels and
    // changed colours alike.
    std::vector<uint32_t> coloursNow() const {
        std::vector<uint32_t> now(numbers_.size());
        for (size_t i = 0; i < numbers_.size(); ++i) now[i] = colours_[numbers_[i]];
        return now;
    }

    ScaledPicture picture_;
    std::vector<uint8_t> numbers_;
    std::array<uint32_t, 256> colours_{};
    // A fixed seed, and a generator whose sequence the standard defines: a failure at some step
    // comes back at the same step.
    std::mt19937 random_{20261223};
};

TEST_P(ScaledPictureTest, FirstUpdateDrawsAndMarksEverything) {
    for (uint8_t& n : numbers_) n = static_cast<uint8_t>(random_());
    EXPECT_TRUE(picture_.update(numbers_.data(), colours_));
    EXPECT_TRUE(showsScreen());
    for (uint8_t mark : takeMarks()) ASSERT_NE(mark, 0) << "a tile was left unmarked";
    // Nothing changed since: nothing to copy.
    EXPECT_FALSE(picture_.update(numbers_.data(), colours_));
    for (uint8_t mark : takeMarks()) ASSERT_EQ(mark, 0);
}

TEST_P(ScaledPictureTest, MarksExactlyTheTilesWherePixelsChanged) {
    // The first update marks everything; those marks are taken away so that each step below sees
    // only its own.
    picture_.update(numbers_.data(), colours_);
    takeMarks();
    // Steps like the menu's: a few scattered pixels, some set back to what they were.
    for (int step = 0; step < 50; ++step) {
        const std::vector<uint32_t> before = coloursNow();
        // 0 to 11 changes, so some steps change nothing at all and must leave no mark.
        const int changes = static_cast<int>(random_() % 12);
        for (int i = 0; i < changes; ++i) {
            uint8_t& n = numbers_[random_() % numbers_.size()];
            // One pick in three keeps its number, the others get 0 to 3. With so few values many
            // writes bring no change, and a pixel changed twice in a step may end as it began;
            // neither may be marked.
            n = random_() % 3 == 0 ? n : static_cast<uint8_t>(random_() % 4);
        }
        picture_.update(numbers_.data(), colours_);
        ASSERT_TRUE(showsScreen()) << "step " << step;
        ASSERT_EQ(takeMarks(), tilesThatDiffer(before)) << "step " << step;
    }
}

TEST_P(ScaledPictureTest, ColourChangesRedrawWhereTheirNumbersAre) {
    // Only the numbers 0 to 7 are on the screen, so 3 can show while 200 and 201 cannot.
    for (uint8_t& n : numbers_) n = static_cast<uint8_t>(random_() % 8);
    picture_.update(numbers_.data(), colours_);
    takeMarks();
    // A fade step changes some colours; the numbers stay.
    const std::vector<uint32_t> before = coloursNow();
    // Number 3 had 0xFF030609 before, so its pixels do change.
    colours_[3] = 0xFF102030u;
    colours_[200] = 0xFF405060u;  // not on the screen: changes nothing
    EXPECT_TRUE(picture_.update(numbers_.data(), colours_));
    EXPECT_TRUE(showsScreen());
    EXPECT_EQ(takeMarks(), tilesThatDiffer(before));
    // A colour that no pixel shows changes nothing.
    colours_[201] = 0xFF000001u;
    EXPECT_FALSE(picture_.update(numbers_.data(), colours_));
}

TEST_P(ScaledPictureTest, AllTilesMarkedWhenTheCanvasIsCleared) {
    picture_.update(numbers_.data(), colours_);
    takeMarks();
    // Marks without an update in between: the pixels are the same, but all of them have to be
    // copied again.
    picture_.markAllChanged();
    for (uint8_t mark : takeMarks()) ASSERT_NE(mark, 0) << "a tile was left unmarked";
}

TEST_P(ScaledPictureTest, ResizingDrawsAfresh) {
    for (uint8_t& n : numbers_) n = static_cast<uint8_t>(random_());
    picture_.update(numbers_.data(), colours_);
    const Shape& shape = GetParam();
    picture_.resize(shape.width, shape.height, shape.factorX + 1, shape.factorY);
    // Drops the marks so far; the update after it must still report a change, although numbers and
    // colours are the same as before the resize.
    takeMarks();
    EXPECT_TRUE(picture_.update(numbers_.data(), colours_));
    EXPECT_EQ(picture_.scaledWidth(), shape.width * (shape.factorX + 1));
    // Worked out here and not through showsScreen, because expected divides by the shape's own
    // factor while the picture now uses one more.
    for (int y = 0; y < picture_.scaledHeight(); ++y)
        for (int x = 0; x < picture_.scaledWidth(); ++x)
            ASSERT_EQ(picture_.pixels()[static_cast<size_t>(y) * picture_.scaledWidth() + x],
                      colours_[numbers_[static_cast<size_t>(y / shape.factorY) * shape.width + x / (shape.factorX + 1)]]);
}

// The sizes range from 320 by 200 enlarged to 1280 by 800 down to 21 by 7 enlarged to 63 by 14.
// Text has different factors across and down, which would show if the two were swapped, and a
// factor of 1 covers the plain copy.
INSTANTIATE_TEST_SUITE_P(Screens, ScaledPictureTest,
                         ::testing::Values(Shape{"vga_at_4", 320, 200, 4, 4}, Shape{"text_at_2x3", 640, 400, 2, 3},
                                           Shape{"unscaled", 320, 200, 1, 1},
                                           Shape{"ragged_edge_tiles", 21, 7, 3, 2}),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

}  // namespace
}  // namespace host
