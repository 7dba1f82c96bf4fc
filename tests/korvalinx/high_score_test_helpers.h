// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the high-score tests: tables from short lists, names as text,
// reading text back from screen pixels, and running inside a scratch folder.
#pragma once

#include "highscores/high_score_parts.h"
#include "host/host.h"
#include "support/game_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <ostream>
#include <utility>
#include <vector>

namespace hs_test {

struct Place {
    std::string name;  // padded with blanks to 10 characters
    int16_t seconds;
};

inline HighScoreEntry entryOf(const Place& place) {
    HighScoreEntry entry{};
    std::string name = place.name;
    name.resize(kHighScoreNameLength, ' ');
    std::memcpy(entry.name, name.data(), kHighScoreNameLength);
    entry.nameLength = kHighScoreNameLength;
    entry.seconds = place.seconds;
    return entry;
}

// The given places first, default entries after them.
inline HighScoreTable tableOf(const std::vector<Place>& places) {
    HighScoreTable table{};
    setDefaultHighScores(table);
    for (size_t i = 0; i < places.size(); ++i) table.place[i] = entryOf(places[i]);
    return table;
}

inline std::string nameOf(const HighScoreEntry& entry) {
    return std::string(reinterpret_cast<const char*>(entry.name), entry.nameLength);
}

inline std::vector<Place> placesOf(const HighScoreTable& table) {
    std::vector<Place> places;
    for (const HighScoreEntry& entry : table.place) places.push_back({nameOf(entry), entry.seconds});
    return places;
}

inline bool operator==(const Place& a, const Place& b) { return a.name == b.name && a.seconds == b.seconds; }
inline void PrintTo(const Place& place, std::ostream* out) { *out << '"' << place.name << "\"," << place.seconds; }

inline std::string fileImage(const HighScoreTable& table) {
    uint8_t bytes[kHighScoreFileMaxBytes];
    int32_t length = formatHighScores(table, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

inline HighScoreTable parsed(const std::string& bytes) {
    HighScoreTable table{};
    parseHighScores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table);
    return table;
}

// The text that cells (row, column ..) of a 320-pixel-wide screen show in
// colour: each cell's pixels of that colour must be exactly one glyph's
// (stars and other colours around the glyph do not matter). '?' marks a cell
// that shows no glyph in that colour.
inline std::string textAt(const uint8_t* pixels, int row, int column, int length, int cellHeight, uint8_t colour) {
    std::string text;
    for (int k = 0; k < length; ++k) {
        const int left = 8 * (column + k);
        const int top = cellHeight * row;
        std::vector<uint8_t> seen(static_cast<size_t>(cellHeight), 0);
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < 8; ++x)
                if (pixels[(top + y) * host::kScreenWidth + left + x] == colour) seen[y] |= static_cast<uint8_t>(0x80 >> x);
        char found = '?';
        // Printable ASCII first, so that an empty cell reads as a blank.
        for (int n = 0; n < 256; ++n) {
            const uint8_t code = static_cast<uint8_t>((n + 32) % 256);
            if (std::memcmp(host::romGlyph(cellHeight, code), seen.data(), seen.size()) == 0) {
                found = static_cast<char>(code);
                break;
            }
        }
        text += found;
    }
    return text;
}

inline std::string textAt(const test::Shot& shot, int row, int column, int length, int cellHeight, uint8_t colour) {
    return textAt(shot.index.data(), row, column, length, cellHeight, colour);
}

// Runs the test inside a fresh scratch folder as the current directory.
class InScratchFolder {
public:
    InScratchFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
    ~InScratchFolder() { std::filesystem::current_path(previous_); }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

private:
    test::ScratchDir folder_;
    std::filesystem::path previous_;
};

// The names in a folder, sorted.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hs_test
