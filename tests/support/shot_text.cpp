// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/shot_text.h"

namespace test {

::testing::AssertionResult drawnText(const Shot& shot, int cellHeight, int row, int column, uint8_t colour,
                                     std::string_view text, int skipY) {
    // Each byte of the text takes one cell 8 pixels wide: with column 3, the second character
    // starts at x = 8 * (3 + 1) = 32. An empty text succeeds without looking at a pixel.
    for (size_t k = 0; k < text.size(); ++k) {
        for (int py = 0; py < cellHeight; ++py) {
            const int y = cellHeight * row + py;
            // skipY counts from the top of the shot, not of the cell.
            if (y == skipY) continue;
            for (int px = 0; px < 8; ++px) {
                const int x = 8 * (column + static_cast<int>(k)) + px;
                const uint8_t pixel = shot.at(x, y);
                // Without the cast, bytes above 127 would be negative where char is signed.
                const bool glyph = glyphPixel(cellHeight, static_cast<uint8_t>(text[k]), px, py);
                // A star is accepted only off the glyph; on it, the pixel must be exactly colour.
                if (glyph ? pixel != colour : (pixel != 0 && pixel != kStarColour)) {
                    return ::testing::AssertionFailure() << "\"" << text << "\" in 8x" << cellHeight << " at row "
                                                         << row << ": pixel (" << x << ", " << y << ") is "
                                                         << int{pixel};
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
