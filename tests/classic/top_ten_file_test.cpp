// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/top_ten.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

namespace {

using classic::TopTenEntry;
using classic::TopTenTable;

// Each call returns its own table, so a test can change places without affecting another test.
TopTenTable defaultList() {
    TopTenTable table;
    classic::setDefaultTopTen(table);
    return table;
}

// Places 1..10 with the given times, named P1..P10.
TopTenTable listWithSeconds(const std::vector<int16_t>& seconds) {
    // The default list comes first so that a short list of times leaves the remaining places at
    // their default name and 0 seconds. Five times fill P1 to P5 and leave places 6 to 10 as they
    // were. An empty list gives the plain default list. The index is not checked, so pass at most
    // ten times.
    TopTenTable table = defaultList();
    for (size_t i = 0; i < seconds.size(); ++i) table.place[i] = TopTenEntry{"P" + std::to_string(i + 1), seconds[i]};
    return table;
}

std::string annaExample() {
    std::string bytes = "Anna\r\n 95 \r\n";
    // The other nine places keep the default entry, a name of three dots and 0 seconds. The size
    // follows from this: 12 bytes for Anna's two lines plus 9 times 10 bytes makes 102.
    for (int i = 0; i < 9; ++i) bytes += "...\r\n 0 \r\n";
    return bytes;
}

TEST(ClassicTopTenFile, AnnaAtPlaceOneOfANewListIs102Bytes) {
    TopTenTable table = defaultList();
    table.place[0] = TopTenEntry{"Anna", 95};
    std::string bytes = classic::formatTopTen(table);
    EXPECT_EQ(bytes.size(), 102u);
    EXPECT_EQ(bytes, annaExample());
}

TEST(ClassicTopTenFile, ReadsBackWhatItWrites) {
    TopTenTable table = defaultList();
    // Names with a comma, quotes and outer blanks, and an empty one, must survive unchanged, as
    // must both ends of the int16_t range. There are eight entries, so places 9 and 10 are tested
    // with their default values.
    const TopTenEntry entries[] = {{"Anna", 270}, {"", 200},        {" a, \"b\" ", 100}, {"x", 0},
                                   {"neg", -7},   {"max", 32767},   {"min", -32768},     {"1234567890", 5}};
    for (size_t i = 0; i < std::size(entries); ++i) table.place[i] = entries[i];
    // The target starts with 1 second in every place, a time that occurs nowhere in the table
    // written. A place the parser failed to fill would therefore show up as a mismatch.
    TopTenTable read = listWithSeconds({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(classic::parseTopTen(classic::formatTopTen(table), read), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(read.place[i].name, table.place[i].name) << "place " << i + 1;
        EXPECT_EQ(read.place[i].seconds, table.place[i].seconds) << "place " << i + 1;
    }
}

TEST(ClassicTopTenFile, WrittenListWithLfLineEndsReadsAsWithCrLf) {
    TopTenTable table = listWithSeconds({270, 200, 100, 0, -7});
    table.place[1].name = " a, \"b\" ";
    table.place[2].name = "";
    std::string bytes = classic::formatTopTen(table);
    // None of the names contains a CR, so this changes only the line ends.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    TopTenTable read = listWithSeconds({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(classic::parseTopTen(bytes, read), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(read.place[i].name, table.place[i].name) << "place " << i + 1;
        EXPECT_EQ(read.place[i].seconds, table.place[i].seconds) << "place " << i + 1;
    }
}

TEST(ClassicTopTenFile, NumbersShowSignOrBlankAndATrailingBlank) {
    EXPECT_EQ(classic::signedNumberText(0), " 0 ");
    EXPECT_EQ(classic::signedNumberText(95), " 95 ");
    EXPECT_EQ(classic::signedNumberText(10), " 10 ");
    EXPECT_EQ(classic::signedNumberText(-7), "-7 ");
    // The lowest 16-bit value is worth its own check, because its magnitude, 32768, does not fit
    // in an int16_t.
    EXPECT_EQ(classic::signedNumberText(-32768), "-32768 ");
}

// One input for the parser. placesRead is the expected return value; only the places listed in
// first are compared, so a case may list fewer or more than were read.
struct ParseCase {
    const char* what;
    std::string bytes;
    int placesRead;
    std::vector<TopTenEntry> first;  // the first places after reading
};

TEST(ClassicTopTenFile, ReadingRules) {
    // In the first case the comma after 12 ends the number and Eve starts the next name. The
    // blanks, tab and LF before 7 are passed over; had that LF ended the field, Eve would have 0
    // and 7 would become a third name. A name without a number still counts as a place read, with
    // 0 seconds.
    const ParseCase cases[] = {
        {"number fields end at a comma; a name line runs to CR", "Bob, Jr.\r\n12,Eve\r\n  \t\n7\r\n", 2,
         {{"Bob, Jr.", 12}, {"Eve", 7}}},
        {"fractions to the nearest, halves to even", "a\r\n2.5\r\nb\r\n3.5\r\nc\r\n2.51\r\nd\r\n-2.5\r\ne\r\n+.6\r\n",
         5, {{"a", 2}, {"b", 4}, {"c", 3}, {"d", -2}, {"e", 1}}},
        {"held to 16 bits", "a\r\n99999\r\nb\r\n-99999\r\nc\r\n123456789012345678901234567890\r\n", 3,
         {{"a", 32767}, {"b", -32768}, {"c", 32767}}},
        {"an end-of-file mark ends the file; the name before it is kept", "a\r\n 5 \r\nb\x1A\r\n 6 \r\n", 2,
         {{"a", 5}, {"b", 0}, {"...", 0}}},
        {"CR alone ends lines; the last line may lack its end", "a\r 5 \rb\r\n 6", 2, {{"a", 5}, {"b", 6}}},
        {"empty file", "", 0, {{"...", 0}}},
        {"a name at the end of the file has 0 seconds", "a\r\n 5 \r\nb\r\n", 2, {{"a", 5}, {"b", 0}, {"...", 0}}},
        {"a name without a line end at the end of the file", "a\r\n 5 \r\nbo", 2, {{"a", 5}, {"bo", 0}}},
        // One bad field loses nothing else.
        {"a number field that spells no number reads 0", "A\r\n 9 \r\nB\r\n 8 \r\nC\r\nx7\r\nD\r\n 6 \r\nE\r\n 5 \r\n",
         5, {{"A", 9}, {"B", 8}, {"C", 0}, {"D", 6}, {"E", 5}, {"...", 0}}},
        {"a number with letters after it", "a\r\n 5 \r\nb\r\n 6x \r\nc\r\n 7 \r\n", 3, {{"a", 5}, {"b", 6}, {"c", 7}}},
        {"an empty number field", "a\r\n\r\nb\r\n 6 \r\n", 2, {{"a", 0}, {"b", 6}}},
        {"a sign alone", "a\r\n- \r\nb\r\n+\r\nc\r\n 3 \r\n", 3, {{"a", 0}, {"b", 0}, {"c", 3}}},
        // Lists edited on Linux.
        {"LF line ends", "Anna\n 95 \nBob\n-3 \nCy\n7\n", 3, {{"Anna", 95}, {"Bob", -3}, {"Cy", 7}}},
        {"LF and CR LF line ends mixed", "Anna\r\n 95 \nBob\n 80 \r\nCy\r\n 7 \r\n", 3,
         {{"Anna", 95}, {"Bob", 80}, {"Cy", 7}}},
        {"lines after the twentieth are ignored", annaExample() + "extra\r\n 1 \r\n", 10, {{"Anna", 95}}},
    };
    for (const ParseCase& c : cases) {
        // A fresh default list for each case lets an expected "..." with 0 seconds show that
        // nothing from the file reached that place.
        TopTenTable table = defaultList();
        EXPECT_EQ(classic::parseTopTen(c.bytes, table), c.placesRead) << c.what;
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(table.place[i].name, c.first[i].name) << c.what << ", place " << i + 1;
            EXPECT_EQ(table.place[i].seconds, c.first[i].seconds) << c.what << ", place " << i + 1;
        }
    }
}

// An empty list stands for the default list. A place of 0 means the run did not make the list, and
// after must then equal the list before. Otherwise place counts from 1.
struct InsertCase {
    const char* what;
    std::vector<int16_t> list;
    int16_t run;
    int place;
    std::vector<int16_t> after;
};

TEST(ClassicTopTenFile, RunIsPlacedBelowEveryEqualOrBetterTime) {
    // Worked example: a run of 50 meets six times of 50 or more, 100 down to 50, so it takes place
    // 7 and the 10 at the end drops out. A run of 0 on the default list ties with all ten places
    // and gets none.
    const InsertCase cases[] = {
        {"better than all", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 101, 1,
         {101, 100, 90, 80, 70, 60, 50, 40, 30, 20}},
        {"tie with place 6", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 50, 7,
         {100, 90, 80, 70, 60, 50, 50, 40, 30, 20}},
        {"one better than place 10", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 11, 10,
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 11}},
        {"equal to place 10", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 10, 0,
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"default list, 0 seconds", {}, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"default list, 1 second", {}, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"all equal", {5, 5, 5, 5, 5, 5, 5, 5, 5, 4}, 5, 10, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const InsertCase& c : cases) {
        TopTenTable table = listWithSeconds(c.list);
        // insertRun changes the table in place, so the names are copied first to check which
        // entries moved.
        TopTenTable before = table;
        EXPECT_EQ(classic::insertRun(table, c.run), c.place) << c.what;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(table.place[i].seconds, c.after[i]) << c.what << ", place " << i + 1;
        // Without a place there is no new entry to look at, and place - 1 would index before the
        // array.
        if (c.place == 0) continue;
        // The new entry comes back with an empty name, to be filled in by the caller.
        EXPECT_EQ(table.place[c.place - 1].name, "") << c.what;
        // Those above keep their places, those below move down one.
        for (int i = 0; i < c.place - 1; ++i) EXPECT_EQ(table.place[i].name, before.place[i].name) << c.what;
        // Counted from 1, c.place is also the index just below the run. For place 7, place[7] must
        // hold the former place[6], and the former place[9] is gone.
        for (int i = c.place; i < 10; ++i) EXPECT_EQ(table.place[i].name, before.place[i - 1].name) << c.what;
    }
}

// Lines far longer than a name: the places after them are read all the
// same, every name is held at most as long as a typed one can be, and what
// a save writes is read back whole, the run saved included.
TEST(ClassicTopTenFile, OverlongLinesHideNoPlaceAndWhatIsWrittenReadsBack) {
    struct LongCase {
        const char* what;
        size_t firstNameBytes;
    };
    // In the first case the long name and its time end 11 bytes short of a MiB. P2 takes 10 bytes,
    // so P3 straddles the boundary.
    const LongCase cases[] = {
        {"a name of about a MiB", (size_t{1} << 20) - 20},
        {"a name of a MiB and more", (size_t{1} << 20) + 5000},
        {"a name just longer than a typed one", classic::kNameInputLength + 1},
    };
    for (const LongCase& c : cases) {
        test::ScratchDir dir;
        const auto previous = std::filesystem::current_path();
        // Loading and saving take no path and use korva.bst in the current directory, so the test
        // moves into the scratch directory.
        std::filesystem::current_path(dir.path());
        std::string bytes = std::string(c.firstNameBytes, 'L') + "\r\n 500 \r\n";
        // P2 to P10 get 98 down to 90 seconds, which gives P5 the same 95 as the run saved below.
        for (int i = 2; i <= 10; ++i) bytes += "P" + std::to_string(i) + "\r\n " + std::to_string(100 - i) + " \r\n";
        test::writeFile(dir / "korva.bst", bytes);

        TopTenTable loaded;
        ASSERT_TRUE(classic::loadTopTen(loaded)) << c.what;
        // The name is cut to the typed length and the rest of its line is discarded. If the
        // surplus were read as further fields, the later places would shift and P10 would not be
        // found at place 10.
        EXPECT_EQ(loaded.place[0].name, std::string(classic::kNameInputLength, 'L')) << c.what;
        EXPECT_EQ(loaded.place[9].name, "P10") << c.what;
        EXPECT_EQ(loaded.place[9].seconds, 90) << c.what;

        TopTenTable saved;
        // Five times are 95 or more (500, 98, 97, 96 and 95), so the run lands at place 6. P6 to
        // P9 move down one and P10 drops out.
        EXPECT_TRUE(classic::saveTopTen(TopTenEntry{"Neu", 95}, saved)) << c.what;
        TopTenTable again;
        ASSERT_TRUE(classic::loadTopTen(again)) << c.what;
        EXPECT_EQ(again.place[0].name, loaded.place[0].name) << c.what;
        EXPECT_EQ(again.place[1].name, "P2") << c.what;
        EXPECT_EQ(again.place[4].name, "P5") << c.what;  // 95 s, as the run: above it
        EXPECT_EQ(again.place[5].name, "Neu") << c.what;
        EXPECT_EQ(again.place[5].seconds, 95) << c.what;
        EXPECT_EQ(again.place[6].name, "P6") << c.what;
        EXPECT_EQ(again.place[9].name, "P9") << c.what;
        // Comparing the formatted text checks all ten names and times at once, including those not
        // tested singly above.
        EXPECT_EQ(classic::formatTopTen(again), classic::formatTopTen(saved)) << c.what;
        // Going back at the end of each pass means the next one records the original directory as
        // previous, not a scratch one.
        std::filesystem::current_path(previous);
    }
}

}  // namespace
