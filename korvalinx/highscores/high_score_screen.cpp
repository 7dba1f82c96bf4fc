// SPDX-License-Identifier: GPL-3.0-or-later
// The table screen: title, rule, column header, credit line and ten rows.
#include "highscores/high_score_parts.h"
#include "platform/screen.h"

#include <charconv>
#include <cstring>

namespace {

constexpr int16_t kRowColour = 28;
constexpr int16_t kHighlightColour = 31;

// A blank (or the minus sign) and then the digits, as a number is printed.
int32_t appendSignedNumber(int32_t value, uint8_t* out) {
    int32_t length = 0;
    out[length++] = value < 0 ? '-' : ' ';
    int32_t magnitude = value < 0 ? -value : value;
    char* digits = reinterpret_cast<char*>(out + length);
    length += static_cast<int32_t>(std::to_chars(digits, digits + 6, magnitude).ptr - digits);
    return length;
}

}  // namespace

int32_t formatHighScoreRow(int16_t place, const HighScoreEntry& entry, uint8_t* out) {
    int32_t length = 0;
    out[length++] = place >= 10 ? static_cast<uint8_t>('0' + place / 10) : ' ';
    out[length++] = static_cast<uint8_t>('0' + place % 10);
    std::memcpy(out + length, " - ", 3);
    length += 3;
    for (int k = 0; k < entry.nameLength; ++k) out[length++] = entry.name[k];
    const int32_t seconds = entry.seconds;
    const int32_t minutes = seconds / 60;  // toward zero, as the remainder below
    length += appendSignedNumber(minutes, out + length);
    out[length++] = ':';
    // The last two characters of "0" and the remainder: "05", "35", "-5".
    uint8_t remainder[8];
    int32_t remainderLength = 0;
    remainder[remainderLength++] = '0';
    const int32_t rest = seconds - 60 * minutes;
    if (rest < 0) remainder[remainderLength++] = '-';
    char* digits = reinterpret_cast<char*>(remainder + remainderLength);
    remainderLength += static_cast<int32_t>(std::to_chars(digits, digits + 2, rest < 0 ? -rest : rest).ptr - digits);
    out[length++] = remainder[remainderLength - 2];
    out[length++] = remainder[remainderLength - 1];
    out[length++] = ' ';
    length += appendSignedNumber(1 + seconds / 30, out + length);
    return length;
}

void showHighScores(int16_t highlightPlace) {
    selectFont(3);
    writeText(1, 15, 76, "Die Besten");
    drawHeadingRule();
    selectFont(1);  // name entry writes into the rows in this font
    writeText(7, 5, 54, "Platz   Name       Zeit  Level");
    writeText(22, 11, 2, kHighScoreCreditLine);
    for (int16_t place = 1; place <= kHighScorePlaces; ++place) {
        uint8_t row[kHighScoreRowMaxBytes];
        int32_t length = formatHighScoreRow(place, highScores.place[place - 1], row);
        int16_t colour = place == highlightPlace ? kHighlightColour : kRowColour;
        writeTextBytes(static_cast<int16_t>(8 + place), 8, colour, row, length);
    }
}
