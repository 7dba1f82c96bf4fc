// SPDX-License-Identifier: GPL-3.0-or-later
// Makes korvalin.ttl, the title picture of korvalinx: the name "KORVA LINX"
// in blocky letters, each letter in its own hue of the default VGA palette,
// shaded from pale at the top to dark at the bottom, over a grey shadow.
//
// The file is a memory image: marker FDh, the segment and offset the bytes
// were taken from (A000h:091Bh, i.e. pixel (91, 7) of the frame buffer; the
// game ignores both), the 16-bit length n, then n palette indices that the
// game copies to the frame buffer from offset 2331 on. The bytes run on row
// after row across the full 320-pixel width, so the logo is drawn into a
// whole-screen canvas and the band from offset 2331 to the end of its last
// row is written out.
//
// The build runs it as `make_title_picture build/play/korvalin.ttl BYTES.cpp`,
// so that `make play` finds the picture, and korvalinx carries the same bytes
// built in (title_picture_bytes.h), by which a recording names the picture
// by its digest alone.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPictureOffset = 2331;  // where the game puts the first byte
constexpr int kLastRow = 60;          // the menu's marker starts at row 65

// Letters on a grid of 5 columns and 7 rows ('#' = block), except I (3 wide).
struct Letter {
    char name;
    int columns;
    std::array<std::string_view, 7> rows;
};

constexpr std::array<Letter, 9> kLetters{{
    {'K', 5, {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'O', 5, {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', 5, {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', 5, {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'A', 5, {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'L', 5, {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'I', 3, {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'N', 5, {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'X', 5, {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
}};

constexpr std::string_view kName = "KORVA LINX";
constexpr int kBlockWidthPx = 5;
constexpr int kBlockHeightPx = 6;
constexpr int kLetterGapBlocks = 1;
constexpr int kWordGapBlocks = 4;
constexpr int kShadowShiftPx = 3;
constexpr int kTopRow = 10;

// The default palette holds 24 hues in each of its nine blocks (three
// saturations at three intensities); hue 0 is blue, 8 red, 16 green.
constexpr uint8_t kPaleBright = 80;      // high intensity, low saturation
constexpr uint8_t kMediumBright = 56;    // high intensity, medium saturation
constexpr uint8_t kFullBright = 32;      // high intensity, full saturation
constexpr uint8_t kFullMedium = 104;     // medium intensity, full saturation
constexpr uint8_t kShadowGrey = 20;      // dark grey of the grey ramp 16..31

// One hue per letter, running round the colour wheel from red to magenta.
constexpr std::array<uint8_t, 9> kLetterHues{8, 10, 12, 14, 16, 19, 21, 0, 4};

constexpr const Letter* findLetter(char name) {
    for (const Letter& letter : kLetters) {
        if (letter.name == name) return &letter;
    }
    return nullptr;
}

constexpr bool everyLetterIsDrawn() {
    for (char c : kName) {
        if (c != ' ' && findLetter(c) == nullptr) return false;
    }
    return true;
}
static_assert(everyLetterIsDrawn(), "a letter of the name has no grid");

// The shade of a letter pixel by its row within the letter: a pale shine on
// top, full colour in the middle, darker at the foot.
uint8_t shadedColour(uint8_t hue, int rowInLetterPx, int letterHeightPx) {
    int band = rowInLetterPx * 8 / letterHeightPx;  // 0..7
    if (band < 1) return static_cast<uint8_t>(kPaleBright + hue);
    if (band < 3) return static_cast<uint8_t>(kMediumBright + hue);
    if (band < 6) return static_cast<uint8_t>(kFullBright + hue);
    return static_cast<uint8_t>(kFullMedium + hue);
}

// The width the letters take as drawName places them, shadow included. A
// blank widens the gap after its letter to kWordGapBlocks.
int logoWidthPx() {
    int blocks = 0;
    int right = 0;
    for (char c : kName) {
        if (c == ' ') {
            blocks += kWordGapBlocks - kLetterGapBlocks;
            continue;
        }
        const int columns = findLetter(c)->columns;
        right = blocks + columns;
        blocks += columns + kLetterGapBlocks;
    }
    return right * kBlockWidthPx + kShadowShiftPx;
}

using Canvas = std::array<uint8_t, kWidth * kHeight>;

// Draws the letters (or their shadow) with the top-left corner at (left, top).
void drawName(Canvas& canvas, int left, int top, bool shadow) {
    constexpr int letterHeightPx = 7 * kBlockHeightPx;
    int x = left;
    int hueIndex = 0;
    for (size_t i = 0; i < kName.size(); ++i) {
        if (kName[i] == ' ') {
            x += (kWordGapBlocks - kLetterGapBlocks) * kBlockWidthPx;
            continue;
        }
        const Letter& letter = *findLetter(kName[i]);
        uint8_t hue = kLetterHues[static_cast<size_t>(hueIndex++)];
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < letter.columns; ++column) {
                if (letter.rows[static_cast<size_t>(row)][static_cast<size_t>(column)] != '#') continue;
                for (int py = 0; py < kBlockHeightPx; ++py) {
                    int rowInLetterPx = row * kBlockHeightPx + py;
                    uint8_t colour = shadow ? kShadowGrey : shadedColour(hue, rowInLetterPx, letterHeightPx);
                    for (int px = 0; px < kBlockWidthPx; ++px) {
                        int cx = x + column * kBlockWidthPx + px;
                        int cy = top + rowInLetterPx;
                        canvas[static_cast<size_t>(cy * kWidth + cx)] = colour;
                    }
                }
            }
        }
        x += (letter.columns + kLetterGapBlocks) * kBlockWidthPx;
    }
}

// A rainbow rule under the logo, through the 24 full-colour hues.
void drawRule(Canvas& canvas, int left, int right, int row) {
    for (int x = left; x <= right; ++x) {
        int hue = (8 + (x - left) * 24 / (right - left + 1)) % 24;
        canvas[static_cast<size_t>(row * kWidth + x)] = static_cast<uint8_t>(kFullBright + hue);
        canvas[static_cast<size_t>((row + 1) * kWidth + x)] = static_cast<uint8_t>(kFullMedium + hue);
    }
}

void putWord(std::string& bytes, uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

// The game copies the bytes from pixel (91, 7) on, so nothing may lie above
// or left of it; and a white pixel with a black right neighbour would be
// taken for a star and wiped.
const char* checkCanvas(const Canvas& canvas, int lastRow) {
    for (int offset = 0; offset < kPictureOffset; ++offset) {
        if (canvas[static_cast<size_t>(offset)] != 0) return "the logo starts before pixel (91, 7)";
    }
    for (int offset = (lastRow + 1) * kWidth; offset < kWidth * kHeight; ++offset) {
        if (canvas[static_cast<size_t>(offset)] != 0) return "the logo runs into the menu rows";
    }
    for (int offset = 0; offset + 1 < kWidth * kHeight; ++offset) {
        if (canvas[static_cast<size_t>(offset)] == 15 && canvas[static_cast<size_t>(offset) + 1] == 0) {
            return "the logo holds a pixel the stars would take for one of theirs";
        }
    }
    return nullptr;
}

// The file's bytes: the header, then the band of the canvas.
std::string pictureFile(const Canvas& canvas, uint16_t length) {
    std::string bytes(1, static_cast<char>(0xFD));
    putWord(bytes, 0xA000);
    putWord(bytes, static_cast<uint16_t>(kPictureOffset));
    putWord(bytes, length);
    bytes.append(reinterpret_cast<const char*>(canvas.data() + kPictureOffset), length);
    return bytes;
}

bool writeFile(const char* path, const std::string& bytes, const char* mode) {
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    // A half-written file must not pass for a finished one.
    if (!ok) std::remove(path);
    return ok;
}

// The same bytes as a C++ array, for title_picture_bytes.h.
std::string bytesSource(const std::string& bytes) {
    std::string source =
        "// Made by tools/title_picture/make_title_picture at build time: korvalin.ttl, byte for byte.\n"
        "#include \"tools/title_picture/title_picture_bytes.h\"\n\n"
        "namespace title {\n\n"
        "const size_t kTitlePictureSize = " +
        std::to_string(bytes.size()) + ";\nconst uint8_t kTitlePictureBytes[" + std::to_string(bytes.size()) + "] = {\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) source += "    ";
        source += std::to_string(static_cast<uint8_t>(bytes[i])) + ",";
        if (i % 16 == 15 || i + 1 == bytes.size()) source += "\n";
    }
    return source + "};\n\n}  // namespace title\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.ttl [BYTES.cpp]\n", argv[0]);
        return 2;
    }
    static Canvas canvas{};
    const int width = logoWidthPx();
    const int left = (kWidth - width) / 2;
    if (left < 0) {
        std::fprintf(stderr, "%s: the logo is wider than the screen\n", argv[0]);
        return 1;
    }
    drawName(canvas, left + kShadowShiftPx, kTopRow + kShadowShiftPx, true);
    drawName(canvas, left, kTopRow, false);
    const int ruleRow = kTopRow + 7 * kBlockHeightPx + kShadowShiftPx + 3;
    drawRule(canvas, left, left + width - 1, ruleRow);
    if (const char* fault = checkCanvas(canvas, kLastRow)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], fault);
        return 1;
    }

    const int end = (kLastRow + 1) * kWidth;
    const std::string bytes = pictureFile(canvas, static_cast<uint16_t>(end - kPictureOffset));
    for (int output = 1; output < argc; ++output) {
        if (!writeFile(argv[output], output == 1 ? bytes : bytesSource(bytes), output == 1 ? "wb" : "w")) {
            std::perror(argv[output]);
            return 1;
        }
    }
    return 0;
}
