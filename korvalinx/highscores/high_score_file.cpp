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

bool saveHighScores() {
    // A table copied from a DOS disk keeps its upper-case name.
    std::string name = findDataFile(kHighScoreFileName);
    if (name.empty()) name = kHighScoreFileName;
    uint8_t image[kHighScoreFileMaxBytes];
    int32_t length = formatHighScores(highScores, image);
    std::string error;
    if (replaceFileAtomically(name, std::string(reinterpret_cast<const char*>(image), length), error)) {
        return true;
    }
    std::fprintf(stderr, "korvalinx: cannot save the high scores to %s: %s\n", name.c_str(), error.c_str());
    return false;
}
