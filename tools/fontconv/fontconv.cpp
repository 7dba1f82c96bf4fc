// SPDX-License-Identifier: GPL-3.0-or-later
// fontconv: converts the three code page 437 ROM fonts from the TrueType
// fonts of Debian's fonts-pc package into host/pc/rom_font_data.cpp.
//
// Kept in the repository so that the tables can be regenerated and checked;
// it is not part of the normal build, which needs neither FreeType nor the
// fonts.
//
// Build and run (needs libfreetype-dev and fonts-pc):
//   g++ -std=c++20 -O2 -Wall -Wextra -o /tmp/fontconv tools/fontconv/fontconv.cpp $(pkg-config --cflags --libs freetype2)
//   /tmp/fontconv [FONT_DIR] > host/pc/rom_font_data.cpp
// (from the top of the source tree; the font metrics go to standard error).
// FONT_DIR defaults to /usr/share/fonts/pc.
//
// The outlines of these fonts lie on a grid of 100 font units per pixel, so a
// monochrome rendering at a pixel size of units-per-EM / 100 reproduces the
// bitmaps exactly. The tool checks that instead of trusting it: every outline
// point must lie on the grid, the cell (ascender - descender) must have the
// expected height, every glyph must fit its cell, and the hinted and unhinted
// renderings must agree. Any failed check ends the tool with status 1 and
// nothing usable on standard output.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kUnitsPerPixel = 100;
constexpr int kCellWidth = 8;

// Unicode for each code page 437 byte. 0 stays blank; 1..31 and 127 are the
// PC picture glyphs, not control characters.
constexpr uint32_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct FontJob {
    const char* file;
    const char* arrayName;
    int cellHeight;
};

constexpr FontJob kJobs[] = {
    {"Px_IBM_CGA.ttf", "kRomFont8x8", 8},
    {"Px_IBM_EGA8.ttf", "kRomFont8x14", 14},
    {"Px_IBM_VGA8.ttf", "kRomFont8x16", 16},
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fontconv: %s\n", what.c_str());
    std::exit(1);
}

void check(FT_Error error, const std::string& what) {
    if (error != 0) fail(what + " (FreeType error " + std::to_string(error) + ")");
}

// Renders one glyph into cellHeight rows of 8 bits, bit 7 leftmost.
std::vector<uint8_t> renderGlyph(FT_Face face, FT_UInt index, int cellHeight, int baseline,
                                 FT_Int32 hintFlags, const std::string& name) {
    check(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | hintFlags),
          "cannot render " + name);
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (slot->advance.x != kCellWidth * 64) fail(name + ": advance is not 8 pixels");
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        fail(name + ": rendering is not monochrome");
    std::vector<uint8_t> rows(static_cast<size_t>(cellHeight), 0);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        for (unsigned c = 0; c < bitmap.width; ++c) {
            if ((line[c / 8] & (0x80 >> (c % 8))) == 0) continue;
            const int x = slot->bitmap_left + static_cast<int>(c);
            const int y = baseline - slot->bitmap_top + static_cast<int>(r);
            if (x < 0 || x >= kCellWidth || y < 0 || y >= cellHeight)
                fail(name + ": pixel outside the cell");
            rows[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
        }
    }
    return rows;
}

void checkOnGrid(FT_Face face, FT_UInt index, const std::string& name) {
    check(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), "cannot load " + name);
    const FT_Outline& outline = face->glyph->outline;
    for (int i = 0; i < outline.n_points; ++i) {
        if (outline.points[i].x % kUnitsPerPixel != 0 || outline.points[i].y % kUnitsPerPixel != 0)
            fail(name + ": outline point off the pixel grid");
    }
}

std::vector<uint8_t> convertFont(FT_Library library, const std::string& path, const FontJob& job) {
    FT_Face face = nullptr;
    check(FT_New_Face(library, path.c_str(), 0, &face), "cannot open " + path);
    const int units = face->units_per_EM;
    if (units % kUnitsPerPixel != 0 || face->ascender % kUnitsPerPixel != 0 ||
        face->descender % kUnitsPerPixel != 0)
        fail(path + ": metrics not on the 100-unit grid");
    const int height = (face->ascender - face->descender) / kUnitsPerPixel;
    const int baseline = face->ascender / kUnitsPerPixel;
    if (height != job.cellHeight)
        fail(path + ": cell height " + std::to_string(height) + ", expected " +
             std::to_string(job.cellHeight));
    check(FT_Select_Charmap(face, FT_ENCODING_UNICODE), path + ": no Unicode map");
    check(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(units / kUnitsPerPixel)),
          path + ": cannot set pixel size");
    std::fprintf(stderr, "%s: units/EM %d, ascender %d, descender %d -> cell 8x%d, baseline %d\n",
                 job.file, units, face->ascender, face->descender, height, baseline);

    std::vector<uint8_t> table(static_cast<size_t>(256 * job.cellHeight), 0);
    for (int code = 1; code < 256; ++code) {
        const std::string name = std::string(job.file) + " code " + std::to_string(code);
        const FT_UInt index = FT_Get_Char_Index(face, kCp437[code]);
        if (index == 0) fail(name + ": no glyph");
        checkOnGrid(face, index, name);
        const std::vector<uint8_t> hinted =
            renderGlyph(face, index, job.cellHeight, baseline, 0, name);
        const std::vector<uint8_t> plain =
            renderGlyph(face, index, job.cellHeight, baseline, FT_LOAD_NO_HINTING, name);
        if (hinted != plain) fail(name + ": hinting changes the bitmap");
        std::copy(plain.begin(), plain.end(),
                  table.begin() + static_cast<ptrdiff_t>(code * job.cellHeight));
    }
    FT_Done_Face(face);
    return table;
}

void writeTable(const FontJob& job, const std::vector<uint8_t>& table) {
    std::printf("\n// From %s: 8x%d cells.\n", job.file, job.cellHeight);
    std::printf("const uint8_t %s[256 * %d] = {\n", job.arrayName, job.cellHeight);
    for (int code = 0; code < 256; ++code) {
        std::printf("    ");
        for (int row = 0; row < job.cellHeight; ++row)
            std::printf("0x%02X,%s", table[static_cast<size_t>(code * job.cellHeight + row)],
                        row + 1 < job.cellHeight ? " " : "");
        std::printf("  // %3d 0x%02X U+%04X\n", code, code, static_cast<unsigned>(kCp437[code]));
    }
    std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fontDir = argc > 1 ? argv[1] : "/usr/share/fonts/pc";
    FT_Library library = nullptr;
    check(FT_Init_FreeType(&library), "cannot start FreeType");

    std::vector<std::vector<uint8_t>> tables;
    for (const FontJob& job : kJobs) tables.push_back(convertFont(library, fontDir + "/" + job.file, job));
    FT_Done_FreeType(library);

    std::printf(
        "// SPDX-License-Identifier: CC-BY-SA-4.0\n"
        "// Generated by tools/fontconv/fontconv.cpp; do not edit.\n"
        "//\n"
        "// Code page 437 ROM fonts converted from the fonts Px_IBM_CGA.ttf (8x8),\n"
        "// Px_IBM_EGA8.ttf (8x14) and Px_IBM_VGA8.ttf (8x16) of The Ultimate Oldschool\n"
        "// PC Font Pack, (c) 2015-2016 VileR, https://int10h.org/oldschool-pc-fonts/,\n"
        "// as packaged in Debian's fonts-pc. Licensed under Creative Commons\n"
        "// Attribution-ShareAlike 4.0 International (CC BY-SA 4.0),\n"
        "// https://creativecommons.org/licenses/by-sa/4.0/ ; see data/fonts/LICENSE.\n"
        "// Changes: outlines rendered to bitmaps and stored as tables.\n"
        "//\n"
        "// One glyph per line: rows top first, bit 7 = leftmost pixel; the comment\n"
        "// names the code and the Unicode character it was taken from. Code 0 is blank.\n"
        "\n"
        "#include \"host/pc/rom_font_data.h\"\n"
        "\n"
        "namespace host {\n");
    for (size_t i = 0; i < tables.size(); ++i) writeTable(kJobs[i], tables[i]);
    std::printf("\n}  // namespace host\n");
    return 0;
}
