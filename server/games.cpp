// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/games.h"

#include "classic/program_info.h"
#include "classic/top_ten.h"
#include "highscores/high_score_parts.h"
#include "program_info.h"

namespace server {

namespace {

// Keeps the rules of the two games and carries their table files from bytes to places and back,
// each through its own game's parser and formatter. Reading begins with the default table, which
// is also the answer when there are no bytes. Rewriting fills a game table, formats it as file
// bytes and reads those again, so the result holds just what the file format preserves. Both rule
// sets reach these functions through pointers, and findGame selects one by name.
std::vector<TableEntry> placesOf(const HighScoreTable& table) {
    std::vector<TableEntry> places;
    for (const HighScoreEntry& entry : table.place)
        places.push_back({std::string(reinterpret_cast<const char*>(entry.name), entry.nameLength), entry.seconds});
    return places;
}

// The defaults go in first, so with three places given, the remaining ones keep their default
// entries. Places past kHighScorePlaces are dropped.
HighScoreTable highScoreTableOf(const std::vector<TableEntry>& places) {
    HighScoreTable table{};
    setDefaultHighScores(table);
    for (size_t i = 0; i < places.size() && i < kHighScorePlaces; ++i) {
        HighScoreEntry& entry = table.place[i];
        const std::string& name = places[i].nameCp437;
        // The size is capped before it is narrowed to eight bits; a longer name loses its tail.
        entry.nameLength = static_cast<uint8_t>(name.size() < kHighScoreNameLength ? name.size() : kHighScoreNameLength);
        // The name field has a fixed width: the bytes after the name are filled with spaces, and
        // name is not read past its end.
        for (int k = 0; k < kHighScoreNameLength; ++k)
            entry.name[k] = k < entry.nameLength ? static_cast<uint8_t>(name[static_cast<size_t>(k)]) : ' ';
        entry.seconds = static_cast<int16_t>(places[i].seconds);
    }
    return table;
}

std::vector<TableEntry> readHighScores(const std::string* bytes) {
    HighScoreTable table{};
    setDefaultHighScores(table);
    if (bytes) parseHighScores(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), table);
    return placesOf(table);
}

std::vector<TableEntry> rewrittenHighScores(const std::vector<TableEntry>& places) {
    uint8_t image[kHighScoreFileMaxBytes];
    // The buffer has the largest size a file can take; only the first length bytes are the file.
    const int32_t length = formatHighScores(highScoreTableOf(places), image);
    const std::string bytes(reinterpret_cast<const char*>(image), static_cast<size_t>(length));
    return readHighScores(&bytes);
}

std::vector<TableEntry> placesOf(const classic::TopTenTable& table) {
    std::vector<TableEntry> places;
    for (const classic::TopTenEntry& entry : table.place) places.push_back({entry.name, entry.seconds});
    return places;
}

std::vector<TableEntry> readTopTen(const std::string* bytes) {
    classic::TopTenTable table;
    classic::setDefaultTopTen(table);
    if (bytes) classic::parseTopTen(*bytes, table);
    return placesOf(table);
}

std::vector<TableEntry> rewrittenTopTen(const std::vector<TableEntry>& places) {
    classic::TopTenTable table;
    classic::setDefaultTopTen(table);
    // The name goes in whole here, so a change to it can come only from formatting and parsing.
    for (size_t i = 0; i < places.size() && i < classic::kTopTenPlaces; ++i)
        table.place[i] = classic::TopTenEntry{places[i].nameCp437, static_cast<int16_t>(places[i].seconds)};
    const std::string bytes = classic::formatTopTen(table);
    return readTopTen(&bytes);
}

const GameRules kKorvalinx{"korvalinx",   "Korva Linx",   "korvalin.bst", korvalinxProgram,
                           korvalinxMain, readHighScores, rewrittenHighScores};
const GameRules kClassic{"korvalinx-classic", "Korva Linx Classic", "korva.bst",    classic::classicProgram,
                         classic::classicMain, readTopTen,          rewrittenTopTen};

}  // namespace

// The order matters: the world page falls back to the first game when asked for an unknown one.
const std::vector<const GameRules*>& allGames() {
    static const std::vector<const GameRules*> games{&kKorvalinx, &kClassic};
    return games;
}

// The match is exact, capitals included. The pointer refers to a constant of this file, so nobody
// frees it; null means an unknown name.
const GameRules* findGame(std::string_view name) {
    for (const GameRules* game : allGames())
        if (name == game->name) return game;
    return nullptr;
}

}  // namespace server
