// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/ega_screen.h"

#include "common/rounding.h"
#include "host/host.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace classic {

namespace {

constexpr int kWidth = host::kScreenWidth;
constexpr int kHeight = host::kScreenHeight;

bool onScreen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

uint8_t colourByte(int colour) { return static_cast<uint8_t>(colour & 0x0F); }

void plot(int x, int y, uint8_t colour) {
    if (onScreen(x, y)) host::storeEga(kWidth * y + x, colour);
}

void fillSpan(int x1, int x2, int y, uint8_t colour) {
    if (y < 0 || y >= kHeight) return;
    int left = std::max(std::min(x1, x2), 0);
    int right = std::min(std::max(x1, x2), kWidth - 1);
    host::fillEgaRun(kWidth * y + left, colour, right - left + 1);
}

// Bresenham from the first end to the second, both included, over the
// whole integer range: put(x, y) for each point.
template <typename Put>
void walkLine(int x1, int y1, int x2, int y2, Put&& put) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        put(x, y);
        if (x == x2 && y == y2) return;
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

// Off-screen pixels are skipped one by one, so that the visible part is
// exactly the part of the full line. A row or a column is its clipped span,
// and a line between two points on the screen (so is every point between)
// needs no test per pixel: the play field redraws its grid at every pass.
void drawLine(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (y1 == y2) {
        fillSpan(x1, x2, y1, colour);
        return;
    }
    if (x1 == x2) {
        if (x1 < 0 || x1 >= kWidth) return;
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), kHeight - 1);
        for (int y = top; y <= bottom; ++y) host::storeEga(kWidth * y + x1, colour);
        return;
    }
    if (onScreen(x1, y1) && onScreen(x2, y2)) {
        walkLine(x1, y1, x2, y2, [colour](int x, int y) { host::storeEga(kWidth * y + x, colour); });
    } else {
        walkLine(x1, y1, x2, y2, [colour](int x, int y) { plot(x, y, colour); });
    }
}

void plotFour(int cx, int cy, int dx, int dy, uint8_t colour) {
    plot(cx + dx, cy + dy, colour);
    plot(cx - dx, cy + dy, colour);
    plot(cx + dx, cy - dy, colour);
    plot(cx - dx, cy - dy, colour);
}

// Midpoint ellipse with radii a (horizontal) and b (vertical), decision
// values scaled by 4 to stay in integers.
void drawEllipse(int cx, int cy, int64_t a, int64_t b, uint8_t colour) {
    if (a == 0 || b == 0) {
        drawLine(static_cast<int>(cx - a), static_cast<int>(cy - b), static_cast<int>(cx + a),
                 static_cast<int>(cy + b), colour);
        return;
    }
    const int64_t a2 = a * a;
    const int64_t b2 = b * b;
    int64_t x = 0;
    int64_t y = b;
    int64_t dx = 0;           // 2 * b2 * x
    int64_t dy = 2 * a2 * y;  // 2 * a2 * y
    int64_t d = 4 * b2 - 4 * a2 * b + a2;
    while (dx < dy) {
        plotFour(cx, cy, static_cast<int>(x), static_cast<int>(y), colour);
        ++x;
        dx += 2 * b2;
        if (d < 0) {
            d += 4 * (dx + b2);
        } else {
            --y;
            dy -= 2 * a2;
            d += 4 * (dx - dy + b2);
        }
    }
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    int64_t lastX = x;
    while (y >= 0) {
        plotFour(cx, cy, static_cast<int>(x), static_cast<int>(y), colour);
        lastX = x;
        --y;
        dy -= 2 * a2;
        if (d > 0) {
            d += 4 * (a2 - dy);
        } else {
            ++x;
            dx += 2 * b2;
            d += 4 * (dx - dy + a2);
        }
    }
    // Very flat ellipses leave the last row before reaching the horizontal
    // radius; the outline there is the row itself.
    for (int64_t px = lastX + 1; px <= a; ++px) plotFour(cx, cy, static_cast<int>(px), 0, colour);
}


// The pixels a fill may still paint: not of the border colour and not yet
// painted by it. Looked at eight at a time, a byte of a word each: a fill
// crosses most of the screen when it paints a frame around a figure.
class OpenPixels {
public:
    OpenPixels(const uint8_t* screen, const uint8_t* done, uint8_t edge)
        : screen_(screen), done_(done), edge_(edge), edgeWord_(kOnes * edge) {}

    bool at(int offset) const { return screen_[offset] != edge_ && done_[offset] == 0; }

    // The first pixel of the row's run of open pixels through x (open).
    int runStart(int row, int x) const {
        int px = x;
        while (px >= 8) {
            const uint64_t closed = closedBytes(row + px - 8);
            if (closed != 0) return px - 8 + (63 - std::countl_zero(closed)) / 8 + 1;
            px -= 8;
        }
        while (px > 0 && at(row + px - 1)) --px;
        return px;
    }
    // Its last pixel.
    int runEnd(int row, int x) const {
        int px = x + 1;
        while (px + 8 <= kWidth) {
            const uint64_t closed = closedBytes(row + px);
            if (closed != 0) return px + std::countr_zero(closed) / 8 - 1;
            px += 8;
        }
        while (px < kWidth && at(row + px)) ++px;
        return px - 1;
    }
    // Calls found(px) for the first pixel of each run of open pixels of the
    // row between left and right, from the left (a run that reaches left
    // from further left starts there).
    template <typename Found>
    void forEachRunStart(int row, int left, int right, Found&& found) const {
        bool previousOpen = false;
        int px = left;
        for (; px + 8 <= right + 1; px += 8) {
            const uint64_t openBytes = ~closedBytes(row + px) & kHighBits;
            uint64_t starts = openBytes & ~((openBytes << 8) | (previousOpen ? kHighBits & 0xFF : 0));
            for (; starts != 0; starts &= starts - 1) found(px + std::countr_zero(starts) / 8);
            previousOpen = (openBytes >> 56) != 0;
        }
        for (; px <= right; ++px) {
            const bool isOpen = at(row + px);
            if (isOpen && !previousOpen) found(px);
            previousOpen = isOpen;
        }
    }

private:
    static constexpr uint64_t kOnes = 0x0101010101010101;
    static constexpr uint64_t kHighBits = 0x8080808080808080;
    static constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;

    // The eight bytes from offset, the first the lowest.
    static uint64_t word(const uint8_t* bytes) {
        uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
        return value;
    }
    // The top bit of each byte set where the byte is 0.
    static uint64_t zeroBytes(uint64_t value) { return ~(((value & kLowBits) + kLowBits) | value | kLowBits); }
    // The top bit of each of the eight pixels from offset set where it is closed.
    uint64_t closedBytes(int offset) const {
        return zeroBytes(word(screen_ + offset) ^ edgeWord_) | (~zeroBytes(word(done_ + offset)) & kHighBits);
    }

    const uint8_t* screen_;
    const uint8_t* done_;
    uint8_t edge_;
    uint64_t edgeWord_;
};
}  // namespace

void setEgaMode() {
    host::setVideoMode(host::VideoMode::Ega16);
    setGraphicsTextColour(15);
    setGraphicsCursor(1, 1);
}

void clearEgaScreen() {
    host::fillEgaRun(0, 0, host::kScreenBytes);
    setGraphicsCursor(1, 1);
}

uint8_t pixelAt(int16_t x, int16_t y) {
    return onScreen(x, y) ? host::egaMemory()[kWidth * y + x] : 0;
}

void point(int16_t x, int16_t y, int16_t colour) { plot(x, y, colourByte(colour)); }

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    drawLine(x1, y1, x2, y2, colourByte(colour));
}

void box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t c = colourByte(colour);
    drawLine(x1, y1, x2, y1, c);
    drawLine(x1, y2, x2, y2, c);
    drawLine(x1, y1, x1, y2, c);
    drawLine(x2, y1, x2, y2, c);
}

void filledBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t c = colourByte(colour);
    int top = std::max<int>(std::min(y1, y2), 0);
    int bottom = std::min<int>(std::max(y1, y2), kHeight - 1);
    for (int y = top; y <= bottom; ++y) fillSpan(x1, x2, y, c);
}

void circle(int16_t x, int16_t y, int16_t r, int16_t colour, double aspect) {
    if (r < 0 || !(aspect > 0.0)) return;
    int64_t horizontal = r;
    int64_t vertical = r;
    if (aspect <= 1.0) {
        vertical = static_cast<int64_t>(roundHalfEven(r * aspect));
    } else {
        horizontal = static_cast<int64_t>(roundHalfEven(r / aspect));
    }
    drawEllipse(x, y, horizontal, vertical, colourByte(colour));
}

void fill(int16_t x, int16_t y, int16_t colour, int16_t border) {
    if (!onScreen(x, y)) return;
    const uint8_t* screen = host::egaMemory();
    const uint8_t paint = colourByte(colour);
    const uint8_t edge = colourByte(border);
    // Pixels already painted by this fill are marked apart from their colour,
    // so that areas already in the paint colour are crossed, never revisited.
    static std::array<uint8_t, host::kScreenBytes> done;
    done.fill(0);
    const OpenPixels open{screen, done.data(), edge};
    struct Seed {
        int16_t x;
        int16_t y;
    };
    // Each painted span pushes one seed per run of open pixels above and below
    // it, so the stack stays within a small multiple of the screen's pixels;
    // it keeps its storage from one fill to the next.
    static std::vector<Seed> seeds;
    seeds.clear();
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        Seed seed = seeds.back();
        seeds.pop_back();
        const int row = kWidth * seed.y;
        if (!open.at(row + seed.x)) continue;
        const int left = open.runStart(row, seed.x);
        const int right = open.runEnd(row, seed.x);
        std::memset(done.data() + row + left, 1, static_cast<size_t>(right - left + 1));
        host::fillEgaRun(row + left, paint, right - left + 1);
        for (int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= kHeight) continue;
            open.forEachRunStart(kWidth * ny, left, right,
                                 [&](int px) { seeds.push_back({static_cast<int16_t>(px), static_cast<int16_t>(ny)}); });
        }
    }
}

}  // namespace classic
