// SPDX-License-Identifier: GPL-3.0-or-later
// Compares a capture of the game's window (an XWD file, as xwd writes it)
// with a screen shot of a headless run (a palette PNG): the picture is found
// inside the window as the largest centred 4:3 rectangle, the centre of every
// source pixel is sampled there and its colour compared with the shot's
// palette colour, within a tolerance per channel for the linear filter.
//
// usage: capture_compare [OPTION]... CAPTURE.xwd SHOT.png
//   --picture X Y W H     the picture is this rectangle of the window (default:
//                         the largest centred 4:3 one); outside it the window
//                         must be black
//   --region X0 Y0 X1 Y1  compare only inside these rectangles (default: all)
//   --mask X0 Y0 X1 Y1    leave this rectangle out
//   --shape X0 Y0 X1 Y1   here compare only lit against unlit (colours vary)
//   --star N              colour N is a star placed at random: left out where
//                         the shot has it, or has black and the window N's colour
//   --tolerance T         largest difference per channel (default 8)
//   --allow K             mismatches still accepted (default 0)
//   --dump FILE           write the sampled window picture as an RGB PNG
// Rectangles are in source pixels, corners included. Exit status: 0 when the
// pictures agree, 1 when they do not, 2 when an input cannot be read.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Rect {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// One colour channel of the pixels: where its bits are, and for a
// direct-colour visual the colour map's value for each of its levels.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    std::vector<int> levels;  // empty: the bits are the intensity

    explicit Channel(uint32_t m) : mask(m) {
        while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
    }
    uint32_t raw(uint32_t pixel) const { return (pixel & mask) >> shift; }
    int value(uint32_t pixel) const {
        if (mask == 0) return 0;
        const uint32_t level = raw(pixel);
        if (level < levels.size() && levels[level] >= 0) return levels[level];
        return static_cast<int>(level * 255 / (mask >> shift));
    }
};

// The window's pixels as captured, decoded where they are looked at.
struct Capture {
    int width = 0;
    int height = 0;
    std::string bytes;
    size_t start = 0;
    size_t bytesPerLine = 0;
    size_t bytesPerPixel = 0;
    bool leastSignificantFirst = true;
    Channel red{0}, green{0}, blue{0};

    Rgb at(int x, int y) const {
        const size_t offset = start + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytesPerPixel;
        uint32_t pixel = 0;
        for (size_t i = 0; i < bytesPerPixel; ++i) {
            const uint32_t byte = static_cast<uint8_t>(bytes[offset + i]);
            pixel |= leastSignificantFirst ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
        }
        return {red.value(pixel), green.value(pixel), blue.value(pixel)};
    }
};

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;
    std::vector<Rgb> palette;
};

bool failWith(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool readWhole(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

uint32_t bigEndian16(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 8 | static_cast<uint8_t>(bytes[at + 1]);
}


// The XWD layout: a header of big-endian 32-bit fields (its own size first,
// the window's name after the 25 fields), then the colour map of 12-byte
// entries, then the pixel rows.
bool readXwd(const char* path, Capture& capture, std::string& error) {
    std::string& bytes = capture.bytes;
    if (!readWhole(path, bytes)) return failWith(error, "cannot read " + std::string(path));
    constexpr size_t kFields = 25;
    if (bytes.size() < kFields * 4) return failWith(error, "too short for an XWD header");
    std::array<uint32_t, kFields> field{};
    for (size_t i = 0; i < kFields; ++i) field[i] = bigEndian32(bytes, 4 * i);
    const uint32_t headerSize = field[0], version = field[1], format = field[2], width = field[4],
                   height = field[5], byteOrder = field[7], bitsPerPixel = field[11], bytesPerLine = field[12],
                   visualClass = field[13], redMask = field[14], greenMask = field[15], blueMask = field[16],
                   colours = field[19];
    if (version != 7) return failWith(error, "not an XWD file of version 7");
    if (format != 2) return failWith(error, "not a ZPixmap capture");
    if (visualClass != 4 && visualClass != 5) return failWith(error, "not a true-colour capture");
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return failWith(error, "unsupported " + std::to_string(bitsPerPixel) + " bits per pixel");
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return failWith(error, "implausible size");
    const size_t bytesPerPixel = bitsPerPixel / 8;
    if (bytesPerLine < width * bytesPerPixel) return failWith(error, "rows shorter than the width");
    const size_t start = size_t{headerSize} + size_t{colours} * 12;
    if (headerSize < kFields * 4 || start + size_t{bytesPerLine} * height > bytes.size())
        return failWith(error, "truncated XWD file");
    Channel red(redMask), green(greenMask), blue(blueMask);
    if (visualClass == 5) {
        // Direct colour: each channel's bits index the colour map.
        for (Channel* c : {&red, &green, &blue}) c->levels.assign((c->mask >> c->shift) + 1, -1);
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t at = headerSize + size_t{i} * 12;
            const uint32_t pixel = bigEndian32(bytes, at);
            const uint32_t intensity[] = {bigEndian16(bytes, at + 4), bigEndian16(bytes, at + 6),
                                          bigEndian16(bytes, at + 8)};
            int k = 0;
            for (Channel* c : {&red, &green, &blue}) {
                const uint32_t level = c->raw(pixel);
                if (level < c->levels.size()) c->levels[level] = static_cast<int>(intensity[k] >> 8);
                ++k;
            }
        }
    }
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
    capture.start = start;
    capture.bytesPerLine = bytesPerLine;
    capture.bytesPerPixel = bytesPerPixel;
    // Byte order 0: least significant byte first.
    capture.leastSignificantFirst = byteOrder == 0;
    capture.red = red;
    capture.green = green;
    capture.blue = blue;
    return true;
}

// The libpng steps that may jump back on an error, kept apart from any C++
// object that such a jump would skip.
bool pngHeader(png_structp png, png_infop info, FILE* file) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool pngRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

bool readPng(const char* path, Shot& shot, std::string& error) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return failWith(error, "cannot read " + std::string(path));
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool good = info != nullptr && pngHeader(png, info, file);
    png_colorp entries = nullptr;
    int entryCount = 0;
    if (good && (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
                 png_get_PLTE(png, info, &entries, &entryCount) == 0)) {
        error = "not an 8-bit palette PNG: " + std::string(path);
        good = false;
    } else if (!good) {
        error = "bad PNG " + std::string(path);
    }
    if (good) {
        shot.width = static_cast<int>(png_get_image_width(png, info));
        shot.height = static_cast<int>(png_get_image_height(png, info));
        for (int i = 0; i < entryCount; ++i)
            shot.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
        shot.index.resize(static_cast<size_t>(shot.width) * shot.height);
        std::vector<png_bytep> rows(shot.height);
        for (int y = 0; y < shot.height; ++y) rows[y] = shot.index.data() + static_cast<size_t>(y) * shot.width;
        good = pngRows(png, rows.data());
        if (!good) error = "bad PNG " + std::string(path);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!good) return false;
    for (uint8_t i : shot.index)
        if (i >= shot.palette.size()) return failWith(error, "pixel index outside the palette");
    if (shot.width <= 0 || shot.height <= 0) return failWith(error, "empty PNG");
    return true;
}

bool pngWrite(png_structp png, png_infop info, FILE* file, int width, int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool writeRgbPng(const char* path, int width, int height, const std::vector<Rgb>& pixels) {
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 3);
    for (const Rgb& p : pixels)
        for (int value : {p.r, p.g, p.b}) bytes.push_back(static_cast<uint8_t>(value));
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = bytes.data() + static_cast<size_t>(y) * width * 3;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool good = info != nullptr && pngWrite(png, info, file, width, height, rows.data());
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && good;
}

int difference(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

bool lit(const Rgb& p) { return std::max({p.r, p.g, p.b}) > 40; }

struct Options {
    std::vector<Rect> regions;
    std::vector<Rect> masks;
    std::vector<Rect> shapes;
    std::vector<int> stars;
    int tolerance = 8;
    long allowed = 0;
    const char* dump = nullptr;
    std::vector<long> picture;  // X Y W H, or empty
    const char* capturePath = nullptr;
    const char* shotPath = nullptr;
};

bool parseNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto numbers = [&](int count, std::vector<long>& into) {
            if (i + count >= argc) return failWith(error, option + " needs " + std::to_string(count) + " numbers");
            for (int k = 0; k < count; ++k) {
                long value = 0;
                if (!parseNumber(argv[++i], value)) return failWith(error, option + ": not a number: " + argv[i]);
                into.push_back(value);
            }
            return true;
        };
        std::vector<long> n;
        if (option == "--region" || option == "--mask" || option == "--shape") {
            if (!numbers(4, n)) return false;
            Rect rect{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3])};
            (option == "--region" ? options.regions : option == "--mask" ? options.masks : options.shapes)
                .push_back(rect);
        } else if (option == "--picture") {
            if (!numbers(4, options.picture)) return false;
        } else if (option == "--star") {
            if (!numbers(1, n)) return false;
            options.stars.push_back(static_cast<int>(n[0]));
        } else if (option == "--tolerance") {
            if (!numbers(1, n)) return false;
            options.tolerance = static_cast<int>(n[0]);
        } else if (option == "--allow") {
            if (!numbers(1, n)) return false;
            options.allowed = n[0];
        } else if (option == "--dump") {
            if (i + 1 >= argc) return failWith(error, "--dump needs a file name");
            options.dump = argv[++i];
        } else if (option.size() > 1 && option[0] == '-') {
            return failWith(error, "unknown option " + option);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) return failWith(error, "usage: capture_compare [OPTION]... CAPTURE.xwd SHOT.png");
    options.capturePath = files[0];
    options.shotPath = files[1];
    return true;
}

bool inAny(const std::vector<Rect>& rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(x, y); });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    Capture capture;
    Shot shot;
    if (!parseOptions(argc, argv, options, error) || !readXwd(options.capturePath, capture, error) ||
        !readPng(options.shotPath, shot, error)) {
        std::fprintf(stderr, "capture_compare: %s\n", error.c_str());
        return 2;
    }

    // The largest 4:3 rectangle centred in the window, unless given.
    int pictureHeight = std::min(capture.height, capture.width * 3 / 4);
    int pictureWidth = pictureHeight * 4 / 3;
    int pictureX = (capture.width - pictureWidth) / 2;
    int pictureY = (capture.height - pictureHeight) / 2;
    if (!options.picture.empty()) {
        pictureX = static_cast<int>(options.picture[0]);
        pictureY = static_cast<int>(options.picture[1]);
        pictureWidth = static_cast<int>(options.picture[2]);
        pictureHeight = static_cast<int>(options.picture[3]);
        if (pictureX < 0 || pictureY < 0 || pictureWidth <= 0 || pictureHeight <= 0 ||
            pictureX + pictureWidth > capture.width || pictureY + pictureHeight > capture.height) {
            std::fprintf(stderr, "capture_compare: the picture %dx%d at %d,%d is not inside the %dx%d window\n",
                         pictureWidth, pictureHeight, pictureX, pictureY, capture.width, capture.height);
            return 1;
        }
        // The borders around a picture placed so are black.
        long lit = 0;
        for (int y = 0; y < capture.height; ++y)
            for (int x = 0; x < capture.width; ++x) {
                const bool inside = x >= pictureX && x < pictureX + pictureWidth && y >= pictureY &&
                                    y < pictureY + pictureHeight;
                const Rgb c = inside ? Rgb{} : capture.at(x, y);
                if (c.r > options.tolerance || c.g > options.tolerance || c.b > options.tolerance) ++lit;
            }
        if (lit > 0) {
            std::fprintf(stderr, "capture_compare: %ld pixels around the picture are not black\n", lit);
            return 1;
        }
    }
    auto sample = [&](int x, int y) {
        const int wx = pictureX + static_cast<int>((2 * int64_t{x} + 1) * pictureWidth / (2 * int64_t{shot.width}));
        const int wy = pictureY + static_cast<int>((2 * int64_t{y} + 1) * pictureHeight / (2 * int64_t{shot.height}));
        return capture.at(wx, wy);
    };

    std::vector<Rgb> sampled(static_cast<size_t>(shot.width) * shot.height);
    long compared = 0, mismatches = 0, starsLeftOut = 0;
    int largestAccepted = 0;
    std::ostringstream examples;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Rgb seen = sample(x, y);
            sampled[static_cast<size_t>(y) * shot.width + x] = seen;
            if (!options.regions.empty() && !inAny(options.regions, x, y)) continue;
            if (inAny(options.masks, x, y)) continue;
            const int index = shot.index[static_cast<size_t>(y) * shot.width + x];
            const Rgb expected = shot.palette[index];
            bool star = false;
            for (int s : options.stars) {
                if (s < 0 || s >= static_cast<int>(shot.palette.size())) continue;
                if (index == s || (index == 0 && difference(seen, shot.palette[s]) <= options.tolerance))
                    star = true;
            }
            if (star) {
                ++starsLeftOut;
                continue;
            }
            ++compared;
            const bool shapeOnly = inAny(options.shapes, x, y);
            const bool agree = shapeOnly ? lit(seen) == lit(expected) : difference(seen, expected) <= options.tolerance;
            if (agree) {
                if (!shapeOnly) largestAccepted = std::max(largestAccepted, difference(seen, expected));
                continue;
            }
            if (++mismatches <= 8)
                examples << "  (" << x << "," << y << ") shot colour " << index << " = " << expected.r << ","
                         << expected.g << "," << expected.b << "; window " << seen.r << "," << seen.g << "," << seen.b
                         << "\n";
        }
    }
    if (options.dump != nullptr && !writeRgbPng(options.dump, shot.width, shot.height, sampled))
        std::fprintf(stderr, "capture_compare: cannot write %s\n", options.dump);

    std::printf("%ld of %ld pixels differ (%ld star pixels left out, largest accepted difference %d)\n", mismatches,
                compared, starsLeftOut, largestAccepted);
    if (mismatches > 0) std::printf("%s", examples.str().c_str());
    if (compared == 0) {
        std::printf("nothing was compared\n");
        return 1;
    }
    return mismatches <= options.allowed ? 0 : 1;
}
