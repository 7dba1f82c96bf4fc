// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that a shot shows a text in the ROM font exactly: glyph pixels in the
// colour, the rest of each cell black or a star passing by.
#pragma once

#include "support/game_runner.h"

#include <gtest/gtest.h>

#include <string_view>

namespace test {

inline constexpr uint8_t kStarColour = 15;

// The text in cells (row, column + k) of the 8 x cellHeight font. Pixel row
// skipY (when not -1) is not looked at, for text that a line is drawn over.
::testing::AssertionResult drawnText(const Shot& shot, int cellHeight, int row, int column, uint8_t colour,
                                     std::string_view text, int skipY = -1);

}  // namespace test
