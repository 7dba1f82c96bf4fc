// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/ega_screen.h"

#include "common/rounding.h"
#include "host/host.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

// Bresenham over the whole integer range; off-screen pixels are skipped one
// by one so that the visible part is exactly the part of the full line.
void drawLine(int x1, int y1, int x2, int y2, uint8_t colour) {
    int dx = std::abs(x2 - x1);
    int dy = -std::abs(y2 - y1);
    int stepX = x1 < x2 ? 1 : -1;
    int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plot(x, y, colour);
        if (x == x2 && y == y2) return;
        int twice = 2 * error;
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
    auto open = [&](int px, int py) {
        int offset = kWidth * py + px;
        return done[offset] == 0 && screen[offset] != edge;
    };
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
        int sy = seed.y;
        if (!open(seed.x, sy)) continue;
        int left = seed.x;
        while (left > 0 && open(left - 1, sy)) --left;
        int right = seed.x;
        while (right < kWidth - 1 && open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) done[kWidth * sy + px] = 1;
        host::fillEgaRun(kWidth * sy + left, paint, right - left + 1);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= kHeight) continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                bool isOpen = open(px, ny);
                if (isOpen && !inRun) seeds.push_back({static_cast<int16_t>(px), static_cast<int16_t>(ny)});
                inRun = isOpen;
            }
        }
    }
}

}  // namespace classic
