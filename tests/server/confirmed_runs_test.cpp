// SPDX-License-Identifier: GPL-3.0-or-later
// The runs a session confirmed, found in its saves by the games' own table
// readers: only what a save put into the table counts, never what the table
// held when the session started.
#include "server/confirmed_runs.h"
#include "server/games.h"

#include <gtest/gtest.h>

namespace {

const server::GameRules& korvalinx() { return *server::findGame("korvalinx"); }
const server::GameRules& classic() { return *server::findGame("korvalinx-classic"); }

std::string highScores(const std::vector<std::pair<std::string, int>>& places) {
    std::string bytes;
    for (const auto& [name, seconds] : places) {
        std::string padded = name;
        padded.resize(10, ' ');
        bytes += "\"" + padded + "\"," + std::to_string(seconds) + "\r\n";
    }
    for (size_t i = places.size(); i < 10; ++i) bytes += "\"          \",10\r\n";
    return bytes;
}

std::string topTen(const std::vector<std::pair<std::string, int>>& places) {
    std::string bytes;
    for (const auto& [name, seconds] : places) bytes += name + "\r\n " + std::to_string(seconds) + " \r\n";
    for (size_t i = places.size(); i < 10; ++i) bytes += "...\r\n 0 \r\n";
    return bytes;
}

std::string found(const server::GameRules& game, const std::optional<std::string>& initial,
                  const std::vector<std::string>& saves) {
    std::vector<server::ConfirmedRun> runs;
    std::string reason;
    if (!server::findConfirmedRuns(game, initial, saves, runs, reason)) return "refused: " + reason;
    std::string text;
    for (const auto& run : runs) text += "[" + run.nameCp437 + "] " + std::to_string(run.seconds) + ";";
    return text;
}

TEST(ConfirmedRuns, EachSaveGivesTheRunItPutIn) {
    const std::string first = highScores({{"Anna", 95}});
    const std::string second = highScores({{"Anna", 95}, {"Bob", 40}});
    EXPECT_EQ(found(korvalinx(), std::nullopt, {first, second}), "[Anna      ] 95;[Bob       ] 40;");
}

TEST(ConfirmedRuns, ARunBelowAnEqualTimeIsFoundBelowIt) {
    const std::string before = highScores({{"Anna", 95}, {"Cleo", 50}});
    const std::string after = highScores({{"Anna", 95}, {"Cleo", 50}, {"Dora", 50}});
    EXPECT_EQ(found(korvalinx(), before, {after}), "[Dora      ] 50;");
}

TEST(ConfirmedRuns, TheCarriedTableNeverCounts) {
    // Names the session never typed, times it never played: a save of one
    // new run gives that run only.
    const std::string carried = highScores({{"Mogel", 30000}, {"Trick", 20000}});
    const std::string saved = highScores({{"Mogel", 30000}, {"Trick", 20000}, {"Ehrlich", 12}});
    EXPECT_EQ(found(korvalinx(), carried, {saved}), "[Ehrlich   ] 12;");
}

TEST(ConfirmedRuns, ANameTheFileCannotCarryIsNoRunOfTheSession) {
    // A hand-made table whose name holds a double quote: the game writes it
    // back with an apostrophe, which must not look like a new run there.
    std::string carried = "Bo\"b,9999\r\n";
    for (int i = 0; i < 9; ++i) carried += "\"          \",10\r\n";
    const std::string saved = highScores({{"Bo'b", 9999}, {"Eva", 20}});
    EXPECT_EQ(found(korvalinx(), carried, {saved}), "[Eva       ] 20;");
}

TEST(ConfirmedRuns, ASaveThatIsNoInsertionIsRefused) {
    const std::string before = highScores({{"Anna", 95}, {"Bob", 40}});
    const std::string rewritten = highScores({{"Zed", 99}, {"Anna", 95}, {"Kim", 41}});
    EXPECT_EQ(found(korvalinx(), before, {rewritten}).rfind("refused: save 1", 0), 0u);
    EXPECT_EQ(found(korvalinx(), before, {before}).rfind("refused: save 1", 0), 0u);
}

TEST(ConfirmedRuns, TheClassicListTakesItsFirstRunAtPlaceOneWhateverItIs) {
    // Even a run of 0 seconds named "..." into a folder without a list.
    EXPECT_EQ(found(classic(), std::nullopt, {topTen({{"...", 0}})}), "[...] 0;");
    EXPECT_EQ(found(classic(), std::nullopt, {topTen({{"Anna", 3}})}), "[Anna] 3;");
    EXPECT_EQ(found(classic(), topTen({{"Anna", 3}}), {topTen({{"Anna", 3}, {"Bob", 2}})}), "[Bob] 2;");
}

TEST(ConfirmedRuns, NoSaveIsNoRun) { EXPECT_EQ(found(classic(), std::nullopt, {}), ""); }

}  // namespace
