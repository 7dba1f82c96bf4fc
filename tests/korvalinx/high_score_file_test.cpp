// SPDX-License-Identifier: GPL-3.0-or-later
// korvalin.bst: the bytes written, the reading rules for written and
// hand-edited files, and loading and saving in the current directory.
#include "common/data_file.h"
#include "high_score_test_helpers.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace {

using hs_test::fileImage;
using hs_test::parsed;
using hs_test::Place;
using hs_test::placesOf;
using hs_test::tableOf;

// One line is 17 bytes: 12 for the quoted ten blanks, 1 for the comma, 2 digits, CR and LF.
const std::string kDefaultLine = "\"          \",10\r\n";

std::string defaultLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += kDefaultLine;
    return lines;
}

// Turns a short list into the ten padded places that placesOf() returns. resize() also cuts a name
// longer than ten characters, so both sides of a comparison have the same name length.
std::vector<Place> withDefaults(std::vector<Place> places) {
    while (places.size() < kHighScorePlaces) places.push_back({"", kDefaultHighScoreSeconds});
    for (Place& place : places) place.name.resize(kHighScoreNameLength, ' ');
    return places;
}

// defaultLines() reads kDefaultLine while this constant is initialised. That works because
// constants in one source file are initialised from top to bottom, so keep kDefaultLine above this
// one.
const std::string kAnnaFile = "\"Anna      \",95\r\n" + defaultLines(9);

TEST(HighScoreFile, ExampleTableIsTheExample170Bytes) {
    const HighScoreTable table = tableOf({{"Anna", 95}});
    EXPECT_EQ(fileImage(table), kAnnaFile);
    // Ten lines of 17 bytes. "Anna" adds nothing, since her name is padded to ten and 95 has two
    // digits like the default 10.
    EXPECT_EQ(kAnnaFile.size(), 170u);
    EXPECT_EQ(placesOf(parsed(kAnnaFile)), placesOf(table));
}

TEST(HighScoreFile, WrittenTableReadsBackIdentically) {
    // Nine places, so the tenth stays a default. The names carry leading and inner blanks, a
    // comma, a tab and bytes above 0x7f, and the times include both ends of int16_t.
    const HighScoreTable table = tableOf({
        {"Maximilian", 32767},
        {"  a  b    ", 3725},
        {"\x84" "rger", 600},
        {"x,y\t\xfd\xb3", 95},
        {"          ", 59},
        {"Ende ", 30},
        {"Z", 0},
        {"minus", -1},
        {"tief", -32768},
    });
    const std::string image = fileImage(table);
    EXPECT_EQ(placesOf(parsed(image)), placesOf(table));
    // Comparing the bytes as well as the places shows that a load followed by a save leaves a
    // written file unchanged.
    EXPECT_EQ(fileImage(parsed(image)), image);
}

TEST(HighScoreFile, QuoteInANameIsWrittenAsApostrophe) {
    // The quote would end the name early and shift every later place.
    HighScoreTable table = tableOf({{"Jo\"hn", 50}});
    // 16 bytes reach just past the number: 12 for the quoted name, 1 for the comma, 2 digits and
    // the CR.
    EXPECT_EQ(fileImage(table).substr(0, 16), "\"Jo'hn     \",50\r");
    // The replacement is one way: the name comes back with the apostrophe, still ten characters
    // long and with its time in the right place.
    EXPECT_EQ(placesOf(parsed(fileImage(table))), withDefaults({{"Jo'hn", 50}}));
}

struct ReadingCase {
    const char* what;
    std::string bytes;
    std::vector<Place> expected;  // the places read; the rest are defaults
};

// googletest finds this overload through the type's namespace and prints the description in place
// of the raw struct.
void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.what; }

class HighScoreReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(HighScoreReading, ReadsThePlacesItShould) {
    // withDefaults() pads the expected names and fills up to ten places, so a case lists just the
    // places its bytes hold.
    EXPECT_EQ(placesOf(parsed(GetParam().bytes)), withDefaults(GetParam().expected));
}

std::string manyLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "\"P" + std::to_string(i + 1) + "\"," + std::to_string(500 - i) + "\r\n";
    return lines;
}

std::vector<Place> manyPlaces(int count) {
    std::vector<Place> places;
    // The cast is required: braces do not allow an int to narrow to int16_t.
    for (int i = 0; i < count; ++i) places.push_back({"P" + std::to_string(i + 1), static_cast<int16_t>(500 - i)});
    return places;
}

// Name and number fields alternate, and a place counts once its number field has begun. In
// "Jo\nAnn,5" the LF ends the name Jo, Ann is read as the number 0, and the 5 left over is a name
// without a number, so it is dropped. Literals such as "a\x1a" "b" are split because a hex escape
// takes every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Files, HighScoreReading,
    ::testing::Values(
        ReadingCase{"empty file", "", {}},
        ReadingCase{"unquoted name: leading blanks dropped, inner and trailing kept",
                    "   Jo Ann  ,42\r\n", {{"Jo Ann  ", 42}}},
        ReadingCase{"unquoted name leaves out tabs", "J\to Ann,5\r\n", {{"Jo Ann", 5}}},
        ReadingCase{"unquoted name longer than ten is cut", "Maximilian Mustermann,7\r\n", {{"Maximilian", 7}}},
        ReadingCase{"letters as the number", "\"Anna      \",abc\r\n\"Bob\",12\r\n", {{"Anna", 0}, {"Bob", 12}}},
        ReadingCase{"number with letters after it", "\"A\",12abc\r\n", {{"A", 12}}},
        ReadingCase{"fractions round half to even",
                    "a,2.5\r\nb,3.5\r\nc,-1.5\r\nd,0.49\r\ne,2.50001\r\nf,+7\r\ng,.5\r\nh,-\r\n",
                    {{"a", 2}, {"b", 4}, {"c", -2}, {"d", 0}, {"e", 3}, {"f", 7}, {"g", 0}, {"h", 0}}},
        ReadingCase{"numbers beyond 16 bits are held at the limits",
                    "a,99999\r\nb,-40000\r\nc,32767.5\r\nd,-32768.5\r\ne,123456789012345678901234567890\r\n",
                    {{"a", 32767}, {"b", -32768}, {"c", 32767}, {"d", -32768}, {"e", 32767}}},
        ReadingCase{"more than ten lines: the first ten", manyLines(13), manyPlaces(10)},
        ReadingCase{"short file keeps the places it holds", manyLines(3), manyPlaces(3)},
        ReadingCase{"a name without its number is not a place", manyLines(2) + "\"Ann\"", manyPlaces(2)},
        ReadingCase{"last line without CR LF", manyLines(2) + "\"Ann\",77", {{"P1", 500}, {"P2", 499}, {"Ann", 77}}},
        ReadingCase{"fields separated by commas instead of line ends", "\"A\",11,\"B\",12,C,13",
                    {{"A", 11}, {"B", 12}, {"C", 13}}},
        ReadingCase{"blanks, tabs and LFs around the delimiters", "  \"A\" \t ,  95 \t\n\r\n\"B\"\r\n30\r\n",
                    {{"A", 95}, {"B", 30}}},
        ReadingCase{"CR, LF and comma inside quotes belong to the name", "\"a\r\nb,c\",9\r\n", {{"a\r\nb,c", 9}}},
        ReadingCase{"Ctrl-Z outside quotes ends the data", manyLines(2) + "\x1a" + manyLines(5), manyPlaces(2)},
        ReadingCase{"Ctrl-Z in a number ends the data", "a,12\x1a" "3\r\nb,5\r\n", {{"a", 12}}},
        ReadingCase{"Ctrl-Z inside quotes is a character", "\"a\x1a" "b\",9\r\nc,8\r\n", {{"a\x1a" "b", 9}, {"c", 8}}},
        ReadingCase{"unclosed quote takes the rest as the name", "\"abc,5\r\n", {}},
        // Tables edited on Linux: a LF outside quotes ends a line as CR LF does.
        ReadingCase{"LF line ends", "\"A\",5\n\"B\",6\n\"C\",-7\n", {{"A", 5}, {"B", 6}, {"C", -7}}},
        ReadingCase{"LF line ends after unquoted names", "Jo Ann  ,42\nBob,7\nCy\n8\n",
                    {{"Jo Ann  ", 42}, {"Bob", 7}, {"Cy", 8}}},
        ReadingCase{"LF and CR LF line ends mixed", "\"A\",5\r\n\"B\",6\n\"C\",7\r\n\"D\",8",
                    {{"A", 5}, {"B", 6}, {"C", 7}, {"D", 8}}},
        ReadingCase{"LF inside quotes still belongs to the name", "\"a\nb\",9\n\"c\",8\n", {{"a\nb", 9}, {"c", 8}}},
        ReadingCase{"a LF ends an unquoted name", "Jo\nAnn,5\r\n", {{"Jo", 0}}}),
    test::NamedByPrinter());

TEST(HighScoreFile, WrittenTableWithLfLineEndsReadsAsWithCrLf) {
    const HighScoreTable table = tableOf({{"Maximilian", 32767}, {"  a  b    ", 3725}, {"\x84" "rger", 600},
                                          {"x,y\t\xfd\xb3", 95}, {"Ende ", 30}, {"minus", -1}});
    std::string image = fileImage(table);
    // None of these names contains a CR, so this removes just the ones at the line ends.
    // std::remove only moves the kept bytes forward; erase cuts off the tail.
    image.erase(std::remove(image.begin(), image.end(), '\r'), image.end());
    EXPECT_EQ(placesOf(parsed(image)), placesOf(table));
}

TEST(HighScoreFile, JunkNeverBreaksTheTable) {
    // The fixed seed gives the same 2000 inputs on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        // A length of 0 is possible, and then data() of the copied vector may be null.
        std::string junk(static_cast<size_t>(random() % 300), '\0');
        // Mostly the bytes that steer the reader.
        const char steering[] = {'"', ',', '\r', '\n', ' ', '\t', '\x1a', '-', '.', '5'};
        // About half the bytes come from the ten steering characters, the others from the whole
        // byte range. The array is built from single characters, so sizeof counts no terminator.
        for (char& byte : junk) byte = random() % 2 ? steering[random() % sizeof steering] : static_cast<char>(random());
        // A copy exactly as long as the junk, so that ASan sees any read past it.
        std::vector<uint8_t> bytes(junk.begin(), junk.end());
        HighScoreTable table{};
        parseHighScores(bytes.data(), bytes.size(), table);
        // Whatever the bytes were, each place must hold a name of full length. ASSERT ends the
        // test at the first bad entry instead of repeating the failure for later rounds.
        for (const HighScoreEntry& entry : table.place) ASSERT_EQ(entry.nameLength, kHighScoreNameLength);
    }
}

TEST(HighScoreFile, HugeLineWithoutLineEnds) {
    // Without a comma or line end the whole input is one name with no number, so no place is read.
    // In the quoted input below, the name is cut to ten and the reader still finds the 5 after
    // three million characters.
    EXPECT_EQ(placesOf(parsed(std::string(3'000'000, 'x'))), withDefaults({}));
    EXPECT_EQ(placesOf(parsed("\"" + std::string(3'000'000, 'y') + "\",5")), withDefaults({{"yyyyyyyyyy", 5}}));
}

// ---- Loading and saving in the current directory

class HighScoreDisk : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& bytes) { test::writeFile(folder / name, bytes); }
    std::string read(const std::string& name) { return test::readFile(folder / name); }
    std::vector<std::string> names() { return hs_test::folderNames(folder.path()); }
    // A recognisable entry goes into the global table first. A load that left old places standing
    // would show "stale" instead of passing by accident.
    std::vector<Place> loaded() {
        highScores = tableOf({{"stale", 999}});
        loadHighScores();
        return placesOf(highScores);
    }
    // Saves the run and returns what the save wrote on standard error.
    std::string save(bool expectSuccess, const Place& run) {
        ::testing::internal::CaptureStderr();
        // The result is checked after the capture has ended, so the text handed back holds just
        // what the save wrote.
        const bool saved = saveHighScores(hs_test::entryOf(run));
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, expectSuccess);
        return errors;
    }

    // loadHighScores() and saveHighScores() take no path, so the fixture switches the current
    // directory. googletest builds a new fixture for each test, which gives each one its own empty
    // folder.
    hs_test::InScratchFolder folder;
};

TEST_F(HighScoreDisk, NoFileGivesDefaultsAndLeavesTheFolderAlone) {
    EXPECT_EQ(loaded(), withDefaults({}));
    EXPECT_TRUE(names().empty());
}

TEST_F(HighScoreDisk, FileIsFoundWhateverTheCaseOfItsName) {
    for (const char* name : {"korvalin.bst", "KORVALIN.BST", "Korvalin.Bst"}) {
        write(name, kAnnaFile);
        EXPECT_EQ(loaded(), withDefaults({{"Anna", 95}})) << name;
        EXPECT_EQ(read(name), kAnnaFile) << "loading never writes";
        // Each spelling has to be alone in the folder. With the lower-case file still there, the
        // finder would choose it and the other names would go untested.
        std::filesystem::remove(folder / name);
    }
}

TEST_F(HighScoreDisk, DirectoryOfThatNameIsNoFile) {
    // The directory has the spelling the finder prefers, so the load must pass over it to reach
    // the upper-case file. Once that file is gone, the directory alone counts as no file.
    std::filesystem::create_directory(folder / "korvalin.bst");
    write("KORVALIN.BST", kAnnaFile);
    EXPECT_EQ(loaded(), withDefaults({{"Anna", 95}}));
    std::filesystem::remove(folder / "KORVALIN.BST");
    EXPECT_EQ(loaded(), withDefaults({}));
}

TEST_F(HighScoreDisk, SaveCreatesTheFileAndItLoadsBack) {
    EXPECT_EQ(save(true, {"Anna", 95}), "");
    EXPECT_EQ(names(), std::vector<std::string>{"korvalin.bst"});
    EXPECT_EQ(read("korvalin.bst"), kAnnaFile);
    EXPECT_EQ(loaded(), withDefaults({{"Anna", 95}}));
}

TEST_F(HighScoreDisk, SaveReplacesTheFileFoundUnderAnyCase) {
    // Twelve lines, of which the first ten are read: P1 to P9 with 500 to 492, then X with 1. The
    // run of 491 takes place 10 from X, and Y and Z are gone after the save.
    write("KORVALIN.BST", manyLines(9) + "\"X\",1\r\n\"Y\",0\r\n\"Z\",0\r\n");
    save(true, {"P10", 491});
    // The save writes to the name it found; a second, lower-case file would hide this one at the
    // next load.
    EXPECT_EQ(names(), std::vector<std::string>{"KORVALIN.BST"});
    EXPECT_EQ(read("KORVALIN.BST"), fileImage(tableOf(manyPlaces(10))));
}

// The table on disk as another game left it after this one loaded it: the
// run goes in by the rule of places, and what was saved meanwhile stays.
TEST_F(HighScoreDisk, SaveMergesTheRunIntoTheTableAsItIsNow) {
    struct MergeCase {
        const char* what;
        std::string onDisk;  // empty: no file
        Place run;
        bool saved;
        std::vector<Place> after;
    };
    // The last case has 491 at place 10, so a run of 20 is refused. The others still have defaults
    // of 10 at the bottom, which 20 and 95 beat.
    const MergeCase cases[] = {
        {"no file: the default table", "", {"Neu", 20}, true, withDefaults({{"Neu", 20}})},
        {"another name saved meanwhile stays above an equal time", fileImage(tableOf({{"Anna", 95}})),
         {"Neu", 95}, true, withDefaults({{"Anna", 95}, {"Neu", 95}})},
        {"a longer run saved meanwhile goes above", fileImage(tableOf({{"Anna", 95}})), {"Neu", 20}, true,
         withDefaults({{"Anna", 95}, {"Neu", 20}})},
        {"the table filled meanwhile: the run no longer qualifies", manyLines(10), {"Neu", 20}, false,
         withDefaults(manyPlaces(10))},
    };
    for (const MergeCase& c : cases) {
        // remove() just returns false when there is no file, as in the first round.
        std::filesystem::remove(folder / "korvalin.bst");
        if (!c.onDisk.empty()) write("korvalin.bst", c.onDisk);
        const std::string errors = save(c.saved, c.run);
        // This must come before loaded(), which overwrites highScores. After a refused run too,
        // the table in memory equals the one on disk.
        EXPECT_EQ(placesOf(highScores), c.after) << c.what;
        EXPECT_EQ(loaded(), c.after) << c.what;
        if (c.saved) {
            EXPECT_EQ(errors, "") << c.what;
        } else {
            EXPECT_EQ(read("korvalin.bst"), c.onDisk) << c.what;
            EXPECT_NE(errors.find("no longer beats its place 10"), std::string::npos) << c.what << errors;
        }
    }
}

// Tables the player may not read or write, and folders the player may not
// list or write, are tried through the whole program as an ordinary user
// (tests/common/table_on_disk_test.cpp).
TEST_F(HighScoreDisk, FailedSaveLeavesTheOldFileWholeAndSaysWhy) {
    write("korvalin.bst", kAnnaFile);
    std::string errors;
    {
        // The new table of 170 bytes cannot be written, the line on standard
        // error can.
        test::FileSizeLimit limit(150);
        // The inner block ends right after the save, so the limit object is gone before the checks
        // below.
        errors = save(false, {"Neu", 300});
    }

    EXPECT_EQ(read("korvalin.bst"), kAnnaFile);
    EXPECT_EQ(names(), std::vector<std::string>{"korvalin.bst"}) << "the temporary file stayed";
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(errors.rfind("korvalinx: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("korvalin.bst"), std::string::npos) << errors;
    EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
    // One newline in all, and it is the last character: the message is exactly one complete line.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.back(), '\n');
}

TEST_F(HighScoreDisk, SaveKeepsTheFilePermissions) {
    write("korvalin.bst", kAnnaFile);
    // chmod() sets the mode exactly, whatever the umask, so the check below does not depend on the
    // user's settings.
    chmod((folder / "korvalin.bst").c_str(), 0640);
    save(true, {"Neu", 300});
    struct stat status {};
    ASSERT_EQ(stat((folder / "korvalin.bst").c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(DataFile, FinderPrefersTheLowerCaseSpellingAndIgnoresOtherNames) {
    hs_test::InScratchFolder folder;
    EXPECT_EQ(findDataFile("korvalin.bst"), "");
    // Near misses: something added at the end, something added in front, and a letter missing.
    test::writeFile(folder / "korvalin.bst.tmp", "");
    test::writeFile(folder / "xkorvalin.bst", "");
    test::writeFile(folder / "korvalin.bs", "");
    EXPECT_EQ(findDataFile("korvalin.bst"), "");
    // From here on the test needs a case-sensitive file system; otherwise these spellings would
    // all be one file.
    test::writeFile(folder / "KORVALIN.BST", "");
    test::writeFile(folder / "Korvalin.bst", "");
    // With no all-lower-case file present, the result is still fixed: KORVALIN.BST, which also
    // comes first in byte order.
    EXPECT_EQ(findDataFile("korvalin.bst"), "KORVALIN.BST");
    test::writeFile(folder / "korvalin.bst", "");
    EXPECT_EQ(findDataFile("korvalin.bst"), "korvalin.bst");
}

TEST(DataFile, ReadWholeFileStopsAtTheCap) {
    hs_test::InScratchFolder folder;
    test::writeFile(folder / "big", std::string(10000, 'b'));
    std::string bytes;
    // Reaching the cap is no failure: the call returns true with the first 5000 of the 10000
    // bytes.
    EXPECT_TRUE(readWholeFile("big", bytes, 5000));
    EXPECT_EQ(bytes, std::string(5000, 'b'));
    EXPECT_FALSE(readWholeFile("missing", bytes, 5000));
    // The string still held the 5000 bytes of the call before, so a failed read has to empty it.
    EXPECT_EQ(bytes, "");
}

}  // namespace
