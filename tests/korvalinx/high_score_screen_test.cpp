// SPDX-License-Identifier: GPL-3.0-or-later
// The table screen: row texts, and what "Bestenliste zeigen" draws.
#include "high_score_test_helpers.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using hs_test::entryOf;
using hs_test::tableOf;
using hs_test::textAt;

struct RowCase {
    int16_t place;
    const char* name;
    int16_t seconds;
    std::string text;
};

// The sign is written as a word. std::abs works on int here, so -32768 gives 32768 without
// overflow.
void PrintTo(const RowCase& c, std::ostream* out) {
    *out << "place " << c.place << ", " << (c.seconds < 0 ? "minus " : "") << std::abs(c.seconds) << " s";
}

class HighScoreRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(HighScoreRow, TextOfAPlace) {
    const RowCase& c = GetParam();
    uint8_t row[kHighScoreRowMaxBytes];
    int32_t length = formatHighScoreRow(c.place, entryOf({c.name, c.seconds}), row);
    // The text is taken by the returned length and not up to a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), static_cast<size_t>(length)), c.text);
}

// The level is seconds / 30 + 1 with division towards zero: 29 gives 1, 30 gives 2, and -95 gives
// -3 + 1 = -2. Minutes and seconds are quotient and remainder by 60, and the seconds show two
// characters: -95 leaves -35, shown as 35, while -32768 leaves -8. A minus sign takes the blank in
// front of a number, so the columns stay aligned.
INSTANTIATE_TEST_SUITE_P(
    Rows, HighScoreRow,
    ::testing::Values(RowCase{1, "Anna", 95, " 1 - Anna       1:35  4"},
                      RowCase{10, "", 10, "10 -            0:10  1"},
                      RowCase{3, "Bob", 3725, " 3 - Bob        62:05  125"},
                      RowCase{2, "", 29, " 2 -            0:29  1"},
                      RowCase{2, "", 30, " 2 -            0:30  2"},
                      RowCase{2, "", 59, " 2 -            0:59  2"},
                      RowCase{2, "", 60, " 2 -            1:00  3"},
                      RowCase{9, "", 0, " 9 -            0:00  1"},
                      RowCase{4, "x", 32767, " 4 - x          546:07  1093"},
                      // Negative times from a hand-edited file, by the same rule.
                      RowCase{5, "", -5, " 5 -            0:-5  1"},
                      RowCase{5, "", -95, " 5 -           -1:35 -2"},
                      RowCase{5, "", -32768, " 5 -           -546:-8 -1091"}),
    test::NamedByPrinter());

// ---- Through the program: the menu entry "Bestenliste zeigen"

const char* const kShowTableScript =
    "at 0.5 key Down\n"
    "at 0.6 key Down\n"
    "at 0.7 key Enter\n"
    "at 1.5 shot table.png\n";

struct Shown {
    test::Shot shot;
    std::vector<std::string> folder;
    std::string errors;
};

// Runs the whole program in dir with the menu script and collects the screenshot, the standard
// error output and the names left in the folder.
Shown showTable(test::ScratchDir& dir) {
    test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), kShowTableScript);
    // ASSERT cannot be used in a function that returns a value, so after a bad exit status the
    // code still goes on to read the screenshot.
    EXPECT_EQ(result.exitStatus, 0) << "standard error: " << result.errorOutput;
    Shown shown{test::readShot(dir / "table.png"), {}, result.errorOutput};
    // The screenshot lands in the same folder, so it is deleted before the listing; what remains
    // is the test's own files and anything the game wrote.
    std::filesystem::remove(dir / "table.png");
    shown.folder = hs_test::folderNames(dir.path());
    return shown;
}

void expectFrame(const test::Shot& shot) {
    EXPECT_EQ(textAt(shot, 1, 15, 10, 16, 76), "Die Besten");
    // The line crosses the full width at y 30, inside the 16-pixel cells of the title (y 16 to
    // 31). textAt() ignores it there because it looks at colour 76 only.
    EXPECT_EQ(shot.count(125, 0, 30, 319, 30), 320);
    EXPECT_EQ(textAt(shot, 7, 5, 30, 8, 54), "Platz   Name       Zeit  Level");
    EXPECT_EQ(textAt(shot, 22, 11, 19, 8, 2), kHighScoreCreditLine);
}

TEST(HighScoreScreen, DefaultTableWhenThereIsNoFile) {
    test::ScratchDir dir;
    Shown shown = showTable(dir);
    expectFrame(shown.shot);
    for (int place = 1; place <= 10; ++place) {
        // Place numbers are two wide, so all but 10 get a leading blank.
        std::string expected = place == 10 ? "10 -            0:10  1" : " " + std::to_string(place) + " -            0:10  1";
        EXPECT_EQ(textAt(shown.shot, 8 + place, 8, 23, 8, 28), expected) << "place " << place;
        // Place n stands in text row 8 + n, so place 1 covers y 72 to 79. textAt() compares colour
        // 28 only; this count checks that the strip has no pixel of colour 31.
        EXPECT_EQ(shown.shot.count(31, 0, 8 * (8 + place), 319, 8 * (8 + place) + 7), 0) << "place " << place;
    }
    EXPECT_TRUE(shown.folder.empty()) << "showing the table writes nothing";
    EXPECT_EQ(shown.errors, "");
}

TEST(HighScoreScreen, ShowsTheFileFoundUnderAnUpperCaseName) {
    test::ScratchDir dir;
    const std::string file =
        "\"Anna      \",95\r\n"
        "  Hand Edit  ,  61.5\r\n"
        "\"Bob       \",3725\r\n";
    test::writeFile(dir / "KORVALIN.BST", file);
    Shown shown = showTable(dir);
    expectFrame(shown.shot);
    EXPECT_EQ(textAt(shown.shot, 9, 8, 23, 8, 28), " 1 - Anna       1:35  4");
    // The unquoted line loses its leading blanks and its name is cut to ten characters. 61.5
    // rounds to the even 62, which is 1:02 and level 62 / 30 + 1 = 3.
    EXPECT_EQ(textAt(shown.shot, 10, 8, 23, 8, 28), " 2 - Hand Edit  1:02  3");
    // Three characters more than the other rows, for the longer time and the three-digit level.
    EXPECT_EQ(textAt(shown.shot, 11, 8, 26, 8, 28), " 3 - Bob        62:05  125");
    EXPECT_EQ(textAt(shown.shot, 12, 8, 23, 8, 28), " 4 -            0:10  1");
    EXPECT_EQ(test::readFile(dir / "KORVALIN.BST"), file);
    EXPECT_EQ(shown.folder, std::vector<std::string>{"KORVALIN.BST"});
}

TEST(HighScoreScreen, JunkFileShowsWhatCouldBeRead) {
    test::ScratchDir dir;
    std::string junk = "\"Ok\",77\r\n";
    // 7919 is odd, so each run of 256 bytes holds every byte value once, and the file is the same
    // each time.
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 256);
    test::writeFile(dir / "korvalin.bst", junk);
    Shown shown = showTable(dir);
    expectFrame(shown.shot);
    // Only the first place is known in advance; what the junk yields for the others is left
    // unchecked.
    EXPECT_EQ(textAt(shown.shot, 9, 8, 23, 8, 28), " 1 - Ok         1:17  3");
    EXPECT_EQ(test::readFile(dir / "korvalin.bst"), junk);
}

}  // namespace
