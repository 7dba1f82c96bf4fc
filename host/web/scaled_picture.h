// The picture as the page's canvas holds it: a screen of colour numbers
// enlarged by whole factors with nearest neighbour, in RGBA. Each update
// converts only the runs of pixels whose number or colour has changed, and
// marks the tiles they lie in, so that the page copies only those into the
// canvas (the menu's stars change a few hundred pixels of a step, scattered
// over the whole screen). Plain C++: the page reads pixels() and
// changedTiles() in place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

class ScaledPicture {
public:
    // A tile is this many source pixels; widths and heights of the screens
    // (320x200, 640x400) are whole numbers of tiles.
    // (Larger tiles, 16x8 or 32x8, copy more pixels for the menu's stars
    // than the fewer calls save; 8x1 to 8x4 cost the same.)
    static constexpr int kTileWidth = 8;
    static constexpr int kTileHeight = 4;
    // Pixels are compared and converted in runs of this many.
    static constexpr int kRunWidth = 8;

    // A screen of width x height colour numbers, enlarged factorX x factorY.
    // Everything is to be drawn afresh.
    void resize(int width, int height, int factorX, int factorY);
    // The canvas was cleared (resized): every tile is to be copied again.
    void markAllChanged();

    // Brings the picture up to date with colour numbers (width x height)
    // shown through colours (RGBA, one for each of the 256 numbers). Returns
    // whether a tile changed.
    bool update(const uint8_t* numbers, const std::array<uint32_t, 256>& colours);

    int width() const { return width_; }
    int height() const { return height_; }
    int scaledWidth() const { return width_ * factorX_; }
    int scaledHeight() const { return height_ * factorY_; }
    int factorX() const { return factorX_; }
    int factorY() const { return factorY_; }
    int tileColumns() const { return tileColumns_; }
    int tileRows() const { return tileRows_; }

    // scaledWidth x scaledHeight RGBA pixels, row by row.
    const uint32_t* pixels() const { return scaled_.data(); }
    // One byte per tile, row by row: not 0 where the tile has changed since
    // the page last copied it (the page clears it then).
    uint8_t* changedTiles() { return changed_.data(); }
    const uint8_t* changedTiles() const { return changed_.data(); }

private:
    void drawRun(const uint8_t* numbers, int x, int y, int count, const std::array<uint32_t, 256>& colours);

    int width_ = 0;
    int height_ = 0;
    int factorX_ = 1;
    int factorY_ = 1;
    int tileColumns_ = 0;
    int tileRows_ = 0;
    bool drawn_ = false;  // numbers_ and colours_ are what the picture shows
    std::vector<uint8_t> numbers_;
    std::array<uint32_t, 256> colours_{};
    std::vector<uint32_t> scaled_;
    std::vector<uint8_t> changed_;
};

}  // namespace host
