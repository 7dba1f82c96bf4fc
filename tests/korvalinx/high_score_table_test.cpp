// SPDX-License-Identifier: GPL-3.0-or-later
// Which runs enter the table and where they go.
#include "high_score_test_helpers.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace {

using hs_test::Place;
using hs_test::placesOf;
using hs_test::tableOf;

// Ten places in falling order with different times, so each shift shows in the names. A run must
// beat the 140 of j to enter.
const std::vector<Place> kLadder = {{"a", 500}, {"b", 400}, {"c", 300}, {"d", 200}, {"e", 190},
                                    {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}, {"j", 140}};

struct InsertCase {
    const char* what;
    // May be shorter than ten; tableOf() fills the rest with default entries.
    std::vector<Place> before;
    int16_t seconds;
    int16_t place;               // 0: not entered
    std::vector<Place> after;    // names padded to 10
};

void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.what; }

class HighScoreInsertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(HighScoreInsertion, PutsTheRunInItsPlace) {
    const InsertCase& c = GetParam();
    HighScoreTable table = tableOf(c.before);
    // The call changes the table itself and returns the place, so the comparison below sees the
    // shifted entries.
    EXPECT_EQ(insertHighScore(table, c.seconds), c.place);
    // The expected list goes through tableOf() too, which pads its names to ten. The new entry is
    // expected with a blank name.
    EXPECT_EQ(placesOf(table), placesOf(tableOf(c.after)));
}

const std::string kBlank = "";
// Written out in full, so the expected table does not rest on setDefaultHighScores().
const std::vector<Place> kDefaults(10, Place{"", 10});

// A run enters only if it is longer than place 10, and it goes below all equal times. On the
// ladder, 300 ties with c at place 3 and lands at 4; d to i move down one and j drops out. 150
// ties with i at place 9, so it takes place 10 from j. On the default table 10 is refused, while
// 11 goes straight to place 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, HighScoreInsertion,
    ::testing::Values(
        InsertCase{"equal to place 10 of the default table: not entered", {}, 10, 0, kDefaults},
        InsertCase{"one second more: place 1", {}, 11, 1,
                   {{kBlank, 11}, {"", 10}, {"", 10}, {"", 10}, {"", 10},
                    {"", 10}, {"", 10}, {"", 10}, {"", 10}, {"", 10}}},
        InsertCase{"tie with place 3 goes below it; the old place 10 drops out", kLadder, 300, 4,
                   {{"a", 500}, {"b", 400}, {"c", 300}, {"", 300}, {"d", 200},
                    {"e", 190}, {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}}},
        InsertCase{"beats only place 10", kLadder, 145, 10,
                   {{"a", 500}, {"b", 400}, {"c", 300}, {"d", 200}, {"e", 190},
                    {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}, {"", 145}}},
        InsertCase{"tie with place 9 beats place 10", kLadder, 150, 10,
                   {{"a", 500}, {"b", 400}, {"c", 300}, {"d", 200}, {"e", 190},
                    {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}, {"", 150}}},
        InsertCase{"below place 10: not entered", kLadder, 139, 0, kLadder},
        InsertCase{"longest run: place 1", kLadder, 32767, 1,
                   {{"", 32767}, {"a", 500}, {"b", 400}, {"c", 300}, {"d", 200},
                    {"e", 190}, {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}}},
        InsertCase{"below a run of equal times", {{"x", 50}, {"y", 50}, {"z", 50}}, 50, 4,
                   {{"x", 50}, {"y", 50}, {"z", 50}, {"", 50}, {"", 10},
                    {"", 10}, {"", 10}, {"", 10}, {"", 10}, {"", 10}}},
        InsertCase{"a negative time never enters the default table", {}, -5, 0, kDefaults}),
    test::NamedByPrinter());

}  // namespace
