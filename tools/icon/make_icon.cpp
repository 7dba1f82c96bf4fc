// Draws the desktop icon of both games: a falling square above the green ball
// among a few stars, in the colours of the 256-colour palette.
//
//   make_icon OUTPUT.png
#include "host/host.h"
#include "host/png_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
        return 2;
    }
    std::vector<uint8_t> pixels(kSize * kSize, 0);
    auto put = [&](int x, int y, uint8_t colour) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels[y * kSize + x] = colour;
    };
    // The square: a pale top-left edge and a medium band, as the game shades it.
    const int hue = 40, left = 12, top = 6, side = 26;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool corner = (y == 0 || y == side - 1) && (x == 0 || x == side - 1);
            if (corner) continue;
            uint8_t colour = static_cast<uint8_t>(hue);
            if (y < 3 || x < 3) colour = static_cast<uint8_t>(hue + 48);
            else if (x < 5 || y < 5) colour = static_cast<uint8_t>(hue + 24);
            put(left + x, top + y, colour);
        }
    }
    // The ball: green with a lighter spot.
    const int cx = 42, cy = 50, r = 10;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r) put(cx + x, cy + y, (x + 3) * (x + 3) + (y + 3) * (y + 3) <= 9 ? 10 : 48);
    const int starXY[][2] = {{4, 40}, {52, 8}, {44, 22}, {20, 56}, {58, 36}, {8, 2}};
    for (const auto& star : starXY) put(star[0], star[1], 15);

    std::vector<uint8_t> palette(256 * 3);
    const uint8_t* dac = host::defaultVgaPalette();
    for (int i = 0; i < 256 * 3; ++i) palette[i] = host::widenDacValue(dac[i]);
    std::string error;
    if (!host::writeIndexedPng(argv[1], kSize, kSize, pixels.data(), palette.data(), 256, error)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
