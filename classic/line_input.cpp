// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/line_input.h"

#include "classic/ega_screen.h"
#include "common/keystroke.h"

namespace classic {

namespace {

// Builds the line key by key, with its length as the only record of the position on the screen.
// Typing writes the cell at the current length and then appends; taking back removes the character
// first, so that the new length names the cell to blank. The graphics cursor is not used for the
// echo and is set only after Enter.
constexpr int kColumns = kGraphicsTextColumns;
constexpr int kRows = kGraphicsTextRows;

// Row and column of the cell `offset` characters after (row, column).
void cellAfter(int16_t row, int16_t column, size_t offset, int16_t& cellRow, int16_t& cellColumn) {
    // Counts cells from 0 along the rows: 5 after (2, 38) is 40 + 37 + 5 = 82, which is row 3,
    // column 3. Row and column must be at least 1.
    size_t linear = static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1) + offset;
    cellRow = static_cast<int16_t>(linear / kColumns + 1);
    cellColumn = static_cast<int16_t>(linear % kColumns + 1);
}

void writeCell(int16_t row, int16_t column, size_t offset, uint8_t code) {
    int16_t cellRow = 0;
    int16_t cellColumn = 0;
    cellAfter(row, column, offset, cellRow, cellColumn);
    // Below the last row nothing is echoed, but the character still belongs to the line.
    if (cellRow <= kRows) writeGraphicsChar(cellRow, cellColumn, code);
}

}  // namespace

std::string readLineWithEcho(int16_t row, int16_t column, size_t maxLength) {
    std::string line;
    for (;;) {
        Keystroke key = waitKeystroke();
        if (key.isChar(keycode::kEnter)) break;
        if (key.isChar(keycode::kBackspace) || key.isExtended(scan::kLeft)) {
            if (!line.empty()) {
                line.pop_back();
                writeCell(row, column, line.size(), keycode::kBlank);
            }
        } else if (key.isChar(keycode::kEsc)) {
            while (!line.empty()) {
                line.pop_back();
                writeCell(row, column, line.size(), keycode::kBlank);
            }
        } else if (key.length == 1 && key.bytes[0] >= keycode::kBlank && line.size() < maxLength) {
            writeCell(row, column, line.size(), key.bytes[0]);
            line += static_cast<char>(key.bytes[0]);
        }
    }
    int16_t endRow = 0;
    int16_t endColumn = 0;
    cellAfter(row, column, line.size(), endRow, endColumn);
    setGraphicsCursor(static_cast<int16_t>(endRow + 1), 1);
    return line;
}

}  // namespace classic
