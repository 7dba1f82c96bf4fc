// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as korvalin.bst: the table read from them is always ten places of
// exactly ten name characters, and writing it out and reading it back again
// gives the same table.
#include "highscores/high_score_parts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HighScoreTable table;
    parseHighScores(data, size, table);
    uint8_t image[kHighScoreFileMaxBytes];
    const int32_t length = formatHighScores(table, image);
    if (length <= 0 || length > kHighScoreFileMaxBytes) __builtin_trap();
    HighScoreTable again;
    parseHighScores(image, static_cast<size_t>(length), again);
    for (int i = 0; i < kHighScorePlaces; ++i) {
        const HighScoreEntry& a = table.place[i];
        const HighScoreEntry& b = again.place[i];
        if (a.nameLength != kHighScoreNameLength || a.seconds != b.seconds) __builtin_trap();
        for (int k = 0; k < kHighScoreNameLength; ++k) {
            // A double quote is written as an apostrophe: the file cannot carry it.
            const uint8_t expected = a.name[k] == '"' ? '\'' : a.name[k];
            if (b.name[k] != expected) __builtin_trap();
        }
    }
    return 0;
}
