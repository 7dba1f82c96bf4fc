// SPDX-License-Identifier: GPL-3.0-or-later
#include "highscores/high_score_parts.h"

#include <charconv>

namespace {

// Writes the table as text, one line for each place in order: the quoted name, padded with blanks
// to its full width, then a comma, the seconds and CR LF.
constexpr uint8_t kQuote = 34;
constexpr uint8_t kApostrophe = 39;

}  // namespace

int32_t formatHighScores(const HighScoreTable& table, uint8_t* out) {
    int32_t length = 0;
    for (const HighScoreEntry& entry : table.place) {
        out[length++] = kQuote;
        for (int k = 0; k < kHighScoreNameLength; ++k) {
            uint8_t byte = k < entry.nameLength ? entry.name[k] : ' ';
            out[length++] = byte == kQuote ? kApostrophe : byte;
        }
        out[length++] = kQuote;
        out[length++] = ',';
        char* digits = reinterpret_cast<char*>(out + length);
        // Six characters hold even the longest 16-bit value, -32768, so to_chars cannot run out of
        // room.
        length += static_cast<int32_t>(std::to_chars(digits, digits + 6, entry.seconds).ptr - digits);
        out[length++] = '\r';
        out[length++] = '\n';
    }
    return length;
}
