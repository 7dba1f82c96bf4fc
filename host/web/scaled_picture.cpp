/*
 * Keeps an enlarged RGBA copy of a screen of colour numbers and redraws only the runs that would
 * look different. resize sets the sizes and forgets what was drawn, so the next update draws
 * everything; later ones compare with the numbers and colours stored by the last. update only sets
 * tile marks, so they add up across calls until the reader clears them or resize starts over.
 */
#include "host/web/scaled_picture.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

static_assert(ScaledPicture::kRunWidth == sizeof(uint64_t), "a run is compared as one 64-bit word");
static_assert(ScaledPicture::kTileWidth % ScaledPicture::kRunWidth == 0, "a tile is whole runs wide");

// memcpy lets the eight bytes start at any address, where a cast pointer would need alignment.
uint64_t word(const uint8_t* at) {
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

void ScaledPicture::resize(int width, int height, int factorX, int factorY) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    factorX_ = std::max(factorX, 1);
    factorY_ = std::max(factorY, 1);
    // Rounds up, so that a partial last tile still has its mark: width 13 gives (13 + 7) / 8 = 2
    // columns.
    tileColumns_ = (width_ + kTileWidth - 1) / kTileWidth;
    tileRows_ = (height_ + kTileHeight - 1) / kTileHeight;
    numbers_.assign(static_cast<size_t>(width_) * height_, 0);
    scaled_.assign(static_cast<size_t>(scaledWidth()) * scaledHeight(), 0);
    changed_.assign(static_cast<size_t>(tileColumns_) * tileRows_, 0);
    drawn_ = false;
}

void ScaledPicture::markAllChanged() { std::fill(changed_.begin(), changed_.end(), uint8_t{1}); }

void ScaledPicture::drawRun(const uint8_t* numbers, int x, int y, int count,
                            const std::array<uint32_t, 256>& colours) {
    const size_t stride = static_cast<size_t>(scaledWidth());
    uint32_t* first = scaled_.data() + static_cast<size_t>(y) * factorY_ * stride + static_cast<size_t>(x) * factorX_;
    uint32_t* out = first;
    for (int k = 0; k < count; ++k) out = std::fill_n(out, factorX_, colours[numbers[k]]);
    const size_t length = static_cast<size_t>(count) * factorX_;
    // The enlarged row is built once, then copied down for the other factorY - 1 rows.
    for (int row = 1; row < factorY_; ++row) std::copy_n(first, length, first + row * stride);
}

bool ScaledPicture::update(const uint8_t* numbers, const std::array<uint32_t, 256>& colours) {
    if (width_ == 0 || height_ == 0) return false;
    // Numbers whose colour changed (a fade) are redrawn where they are.
    std::array<bool, 256> recoloured{};
    bool anyRecoloured = false;
    if (drawn_) {
        for (int i = 0; i < 256; ++i) {
            recoloured[i] = colours[i] != colours_[i];
            anyRecoloured = anyRecoloured || recoloured[i];
        }
    }
    bool changed = false;
    for (int y = 0; y < height_; ++y) {
        const size_t row = static_cast<size_t>(y) * width_;
        const uint8_t* now = numbers + row;
        uint8_t* was = numbers_.data() + row;
        uint8_t* tileRow = changed_.data() + static_cast<size_t>(y / kTileHeight) * tileColumns_;
        int x = 0;
        if (drawn_ && !anyRecoloured) {
            // Most of a row is as it was: skip it eight numbers at a time
            // (memcmp would be a call for each run).
            while (x + kRunWidth <= width_ && word(now + x) == word(was + x)) x += kRunWidth;
        }
        for (; x < width_; x += kRunWidth) {
            const int count = std::min(kRunWidth, width_ - x);
            bool differs = !drawn_ || std::memcmp(now + x, was + x, count) != 0;
            // Reached undecided only when the numbers are equal, so just a new colour behind one
            // of them can call for drawing.
            for (int k = 0; !differs && anyRecoloured && k < count; ++k) differs = recoloured[now[x + k]];
            if (!differs) {
                if (!anyRecoloured) {
                    // Tests the run after x, because the loop's own step then leaves the current
                    // one. At width 320 and x 304, 304 + 16 <= 320 still tests the last run.
                    while (x + 2 * kRunWidth <= width_ && word(now + x + kRunWidth) == word(was + x + kRunWidth))
                        x += kRunWidth;
                }
                continue;
            }
            std::memcpy(was + x, now + x, count);
            drawRun(now + x, x, y, count, colours);
            // x is a multiple of the run width here, so a run never straddles two tiles and one
            // mark covers it.
            tileRow[x / kTileWidth] = 1;
            changed = true;
        }
    }
    colours_ = colours;
    drawn_ = true;
    return changed;
}

}  // namespace host
