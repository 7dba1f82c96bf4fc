// SPDX-License-Identifier: GPL-3.0-or-later
// korvalin.bst in the current directory: read afresh at each use, replaced
// as a whole when a name entry is confirmed.
#include "common/data_file.h"
#include "highscores/high_score_parts.h"

#include <cstdio>
#include <string>

void loadHighScores() {
    std::string name = findDataFile(kHighScoreFileName);
    std::string bytes;
    if (name.empty() || !readWholeFile(name, bytes, kHighScoreReadCapBytes)) {
        setDefaultHighScores(highScores);
        return;
    }
    parseHighScores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), highScores);
}

bool saveHighScores(const HighScoreEntry& run) {
    // A table copied from a DOS disk keeps its upper-case name.
    std::string name = findDataFile(kHighScoreFileName);
    if (name.empty()) name = kHighScoreFileName;
    // Another game may have saved since this one loaded the table: the run
    // goes into the table as it is now, by the same rule of places. Alone,
    // this gives exactly the table the player saw.
    HighScoreTable now;
    bool outplaced = false;
    std::string error;
    const bool saved = updateFileAtomically(
        name, FileReading{kHighScoreReadCapBytes},
        [&](bool exists, const std::string& current, std::string& replacement, std::string& why) {
            setDefaultHighScores(now);
            if (exists) parseHighScores(reinterpret_cast<const uint8_t*>(current.data()), current.size(), now);
            const int16_t place = insertHighScore(now, run.seconds);
            if (place == 0) {
                outplaced = true;
                why = "the table changed meanwhile, and the run no longer beats its place 10";
                return false;
            }
            now.place[place - 1] = run;
            uint8_t image[kHighScoreFileMaxBytes];
            const int32_t length = formatHighScores(now, image);
            replacement.assign(reinterpret_cast<const char*>(image), static_cast<size_t>(length));
            return true;
        },
        error);
    if (saved || outplaced) highScores = now;
    if (saved) return true;
    std::fprintf(stderr, "korvalinx: cannot save the high scores to %s: %s\n", name.c_str(), error.c_str());
    return false;
}
