// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the desktop icon of both games: a falling square and the green ball
// among a few stars on a black tile, in the colours of the 256-colour palette.
//
//   make_icon ICON_DIR PIXELS_CPP [WEB_DIR]
//
// writes ICON_DIR/NxN/apps/korvalinx.png (RGBA) for every size of kIconSizes,
// as the hicolor theme lays them out, and PIXELS_CPP: the 64x64 picture as the
// array that icon_pixels.h declares, for the window icon. With WEB_DIR, also
// the icons of the web app: icon-192.png and icon-512.png as on the desktop,
// and the tile filling the whole square (the system cuts its own shape out of
// it) with the design inside its safe zone, icon-maskable-512.png, and
// apple-touch-icon.png at 180.
//
// Each size is drawn on its own rather than scaled from a large one, so that
// the square's edges and the stars fall on whole pixels at 16x16 as at 256x256;
// only the round shapes (the ball, the tile's corners) are smoothed, from
// their exact cover of each pixel.
#include "host/host.h"
#include "tools/icon/icon_pixels.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::array<int, 8> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The design is laid out on a 64x64 grid; every size scales it.
constexpr double kDesignSide = 64.0;

// Palette indices, as the game colours its square and ball.
constexpr uint8_t kTileColour = 0;       // black, the playfield
constexpr uint8_t kRimColour = 8;        // dark grey, so the tile shows on dark panels
constexpr uint8_t kSquareColour = 40;    // red, full saturation
constexpr uint8_t kSquareBand = 64;      // the same hue, medium saturation
constexpr uint8_t kSquareEdge = 88;      // the same hue, pale
constexpr uint8_t kBallColour = 48;      // green
constexpr uint8_t kBallShine = 10;       // light green
constexpr uint8_t kStarColour = 15;      // white

struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

Rgba paletteColour(uint8_t index) {
    const uint8_t* dac = host::defaultVgaPalette();
    return {static_cast<double>(host::widenDacValue(dac[index * 3])),
            static_cast<double>(host::widenDacValue(dac[index * 3 + 1])),
            static_cast<double>(host::widenDacValue(dac[index * 3 + 2])), 1.0};
}

// Paints colour over what is there with the given cover (0..1).
void paint(Rgba& pixel, const Rgba& colour, double cover) {
    if (cover <= 0) return;
    cover = std::min(cover, 1.0);
    const double alpha = cover + pixel.alpha * (1 - cover);
    auto mix = [&](double over, double under) {
        return (over * cover + under * pixel.alpha * (1 - cover)) / alpha;
    };
    pixel = {mix(colour.red, pixel.red), mix(colour.green, pixel.green), mix(colour.blue, pixel.blue), alpha};
}

class Canvas {
public:
    explicit Canvas(int side) : side_(side), scale_(side / kDesignSide), pixels_(static_cast<size_t>(side * side)) {}

    int side() const { return side_; }
    // A design coordinate on the whole-pixel grid of this size.
    int snap(double design) const { return static_cast<int>(std::lround(design * scale_)); }
    double scale() const { return scale_; }
    Rgba& at(int x, int y) { return pixels_[static_cast<size_t>(y * side_ + x)]; }

    void fillRect(int left, int top, int width, int height, const Rgba& colour) {
        for (int y = std::max(top, 0); y < std::min(top + height, side_); ++y)
            for (int x = std::max(left, 0); x < std::min(left + width, side_); ++x) paint(at(x, y), colour, 1.0);
    }

    // A disc in design units, each pixel covered by the share of its 16x16
    // sample points that fall inside.
    void fillDisc(double centreX, double centreY, double radius, const Rgba& colour) {
        const double cx = centreX * scale_, cy = centreY * scale_, r = radius * scale_;
        const int samples = 16;
        for (int y = std::max(0, static_cast<int>(cy - r) - 1); y <= std::min(side_ - 1, static_cast<int>(cy + r) + 1); ++y) {
            for (int x = std::max(0, static_cast<int>(cx - r) - 1); x <= std::min(side_ - 1, static_cast<int>(cx + r) + 1); ++x) {
                int inside = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        const double dx = x + (sx + 0.5) / samples - cx;
                        const double dy = y + (sy + 0.5) / samples - cy;
                        if (dx * dx + dy * dy <= r * r) ++inside;
                    }
                }
                paint(at(x, y), colour, static_cast<double>(inside) / (samples * samples));
            }
        }
    }

    std::vector<uint8_t> rgba() const {
        std::vector<uint8_t> bytes;
        bytes.reserve(pixels_.size() * 4);
        for (const Rgba& p : pixels_) {
            auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            bytes.push_back(byte(p.red));
            bytes.push_back(byte(p.green));
            bytes.push_back(byte(p.blue));
            bytes.push_back(byte(p.alpha * 255));
        }
        return bytes;
    }

private:
    int side_;
    double scale_;
    std::vector<Rgba> pixels_;
};

// The black tile with rounded corners and a one-pixel rim, from the signed
// distance of each pixel's centre to the tile's outline.
void drawTile(Canvas& canvas) {
    const double half = canvas.side() / 2.0;
    const double radius = std::max(2.0, canvas.side() * 0.14);
    const Rgba tile = paletteColour(kTileColour), rim = paletteColour(kRimColour);
    for (int y = 0; y < canvas.side(); ++y) {
        for (int x = 0; x < canvas.side(); ++x) {
            const double qx = std::max(std::fabs(x + 0.5 - half) - (half - radius), 0.0);
            const double qy = std::max(std::fabs(y + 0.5 - half) - (half - radius), 0.0);
            const double outside = std::hypot(qx, qy) - radius;  // < 0 inside the tile
            const double rimShare = std::clamp(outside + 1.5, 0.0, 1.0);
            Rgba colour = tile;
            colour.red += (rim.red - tile.red) * rimShare;
            colour.green += (rim.green - tile.green) * rimShare;
            colour.blue += (rim.blue - tile.blue) * rimShare;
            paint(canvas.at(x, y), colour, std::clamp(0.5 - outside, 0.0, 1.0));
        }
    }
}

// Stars are square points of about a design unit; small sizes get fewer, so
// that 16 pixels do not turn into noise.
void drawStars(Canvas& canvas) {
    static constexpr double kStars[][2] = {{52, 9}, {6, 38}, {22, 56}, {47, 25}, {57, 36}, {14, 44}};
    const int count = canvas.side() < 32 ? 3 : 6;
    const int sidePx = std::max(1, static_cast<int>(canvas.scale() + 0.5));
    for (int i = 0; i < count; ++i)
        canvas.fillRect(canvas.snap(kStars[i][0]), canvas.snap(kStars[i][1]), sidePx, sidePx, paletteColour(kStarColour));
}

// The falling square as the game shades it: a pale top-left edge, a medium
// band inside it, the full colour in the middle, the corners cut off.
void drawSquare(Canvas& canvas) {
    const int left = canvas.snap(12), top = canvas.snap(8), side = std::max(6, canvas.snap(26));
    const int edge = std::max(1, canvas.snap(3));
    const int band = std::max(edge + 1, canvas.snap(5));
    const int corner = std::max(1, canvas.snap(1));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool nearX = x < corner || x >= side - corner;
            const bool nearY = y < corner || y >= side - corner;
            if (nearX && nearY) continue;
            uint8_t colour = kSquareColour;
            if (x < edge || y < edge) colour = kSquareEdge;
            else if (x < band || y < band) colour = kSquareBand;
            canvas.fillRect(left + x, top + y, 1, 1, paletteColour(colour));
        }
    }
}

void drawBall(Canvas& canvas) {
    canvas.fillDisc(42, 48, 11, paletteColour(kBallColour));
    canvas.fillDisc(38.5, 44.5, 3.5, paletteColour(kBallShine));
}

std::vector<uint8_t> drawIcon(int side) {
    Canvas canvas(side);
    drawTile(canvas);
    drawStars(canvas);
    drawSquare(canvas);
    drawBall(canvas);
    return canvas.rgba();
}

// The design on a black square that fills the picture to its edges, within
// the central circle that every mask keeps (80 % of the side).
std::vector<uint8_t> drawFullBleedIcon(int side) {
    const int inner = side * 4 / 5;
    const int offset = (side - inner) / 2;
    const std::vector<uint8_t> design = drawIcon(inner);
    const Rgba black = paletteColour(kTileColour);
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            Rgba pixel = black;
            const int dx = x - offset, dy = y - offset;
            if (dx >= 0 && dy >= 0 && dx < inner && dy < inner) {
                const uint8_t* d = &design[(static_cast<size_t>(dy) * inner + dx) * 4];
                paint(pixel, Rgba{double(d[0]), double(d[1]), double(d[2]), 1.0}, d[3] / 255.0);
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            out[0] = static_cast<uint8_t>(std::lround(pixel.red));
            out[1] = static_cast<uint8_t>(std::lround(pixel.green));
            out[2] = static_cast<uint8_t>(std::lround(pixel.blue));
            out[3] = 255;
        }
    }
    return rgba;
}

bool writeRgbaPng(const std::string& path, int side, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_icon: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(side));
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "make_icon: %s: cannot write the picture\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < side; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * side * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "make_icon: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool writePixelsSource(const std::string& path, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "make_icon: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(file,
                 "// Made by tools/icon/make_icon at build time: the games' icon, %dx%d RGBA.\n"
                 "#include \"tools/icon/icon_pixels.h\"\n\n"
                 "namespace icon {\n\n"
                 "const uint8_t kIconRgba[kIconSide * kIconSide * 4] = {\n",
                 icon::kIconSide, icon::kIconSide);
    for (size_t i = 0; i < rgba.size(); ++i)
        std::fprintf(file, "%s%u,%s", i % 16 == 0 ? "    " : "", rgba[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(file, "};\n\n}  // namespace icon\n");
    if (std::ferror(file) != 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_icon: %s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_icon ICON_DIR PIXELS_CPP [WEB_DIR]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (int side : kIconSizes) {
        const fs::path folder = fs::path(argv[1]) / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "make_icon: %s: %s\n", folder.string().c_str(), error.message().c_str());
            return 1;
        }
        if (!writeRgbaPng((folder / "korvalinx.png").string(), side, drawIcon(side))) return 1;
    }
    if (argc == 4) {
        const fs::path web(argv[3]);
        if (!writeRgbaPng((web / "icon-192.png").string(), 192, drawIcon(192)) ||
            !writeRgbaPng((web / "icon-512.png").string(), 512, drawIcon(512)) ||
            !writeRgbaPng((web / "icon-maskable-512.png").string(), 512, drawFullBleedIcon(512)) ||
            !writeRgbaPng((web / "apple-touch-icon.png").string(), 180, drawFullBleedIcon(180)))
            return 1;
    }
    return writePixelsSource(argv[2], drawIcon(icon::kIconSide)) ? 0 : 1;
}
