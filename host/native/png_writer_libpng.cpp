// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pictures/png_writer.h"

#include "host/files/output_file.h"

#include <png.h>

#include <vector>

namespace host {

namespace {

// libpng writes into memory; the file is written in one go once the image
// is whole.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the string that writeIndexedPng hands to png_set_write_fn; each chunk is
    // added at its end.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Given a null flush function, libpng would fall back on its stdio one, which takes the io pointer
// for a FILE.
void noFlush(png_structp) {}

}  // namespace

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     const uint8_t* palette, int paletteEntries, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    // These stand before setjmp so that a jump back from libpng skips no constructor or
    // destructor, and the early return still frees them.
    std::string bytes;
    std::vector<png_color> entries(static_cast<size_t>(paletteEntries));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // An error inside any libpng call below jumps back here with a nonzero value, before the
    // output file has been touched.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the picture cannot be encoded";
        return false;
    }
    png_set_write_fn(png, &bytes, appendToString, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (int i = 0; i < paletteEntries; ++i) {
        // The palette is packed red, green, blue: entry 5 comes from bytes 15, 16 and 17.
        entries[i].red = palette[i * 3];
        entries[i].green = palette[i * 3 + 1];
        entries[i].blue = palette[i * 3 + 2];
    }
    png_set_PLTE(png, info, entries.data(), paletteEntries);
    png_write_info(png, info);
    // Rows lie width bytes apart without padding. The cast drops const only to fit libpng's row
    // type; writing just reads them.
    for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeOutputFile(path, bytes, error);
}

}  // namespace host
