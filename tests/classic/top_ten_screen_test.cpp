// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using classic::ClassicScreen;
using classic_test::runCycle;

// Plays the top ten screen in a scratch folder with scripted keys and checks the order of screens,
// the bytes of the list file korva.bst, the error output and, in some tests, screenshots. runList
// puts the seconds of the run into the shared classic::run and hands the script to runCycle.
// KeyScript builds scripts in which only the order of keys matters, while tests that need events
// at set times write theirs out. The screen order below is expected whether or not the run earned
// a place or its save worked.
const std::vector<ClassicScreen> kListThenIntro{ClassicScreen::TopTen, ClassicScreen::Intro};

// Bytes of unused places as the list file stores them: a name line of three dots, then 0 seconds
// with a blank on each side. A test with k places of its own adds defaultPlaces(10 - k), so the
// file holds ten.
std::string defaultPlaces(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "...\r\n 0 \r\n";
    return bytes;
}

// Ten places with 100, 90, ..., 10 seconds, named P1..P10.
std::string tenthsList() {
    std::string bytes;
    // The seconds fall by ten per place: i = 3 gives 110 - 30 = 80, so the entry is "P3\r\n 80
    // \r\n".
    for (int i = 1; i <= 10; ++i) bytes += "P" + std::to_string(i) + "\r\n " + std::to_string(110 - 10 * i) + " \r\n";
    return bytes;
}

// Names of everything directly in the folder, links and directories included, so a comparison with
// it also finds files left behind by a save.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order; sorting makes the result comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Keystrokes for the name entry, one event each, 0.1 s apart so that the
// keyboard buffer never overflows.
class KeyScript {
public:
    // Writes one key event per UTF-8 character, not per byte: the two bytes C3 BC of an umlaut
    // stay together in one event.
    KeyScript& type(const std::string& utf8) {
        for (size_t i = 0; i < utf8.size();) {
            // Starts at 1 so that the loop moves on even at a stray continuation byte; bytes of
            // the form 10xxxxxx are then added to the character.
            size_t length = 1;
            while (i + length < utf8.size() && (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) ++length;
            std::string character = utf8.substr(i, length);
            // A blank also separates the words of a script line, so the blank key is written by
            // its name.
            line("key " + (character == " " ? std::string("Space") : character));
            i += length;
        }
        return *this;
    }
    KeyScript& key(const std::string& name, int times = 1) {
        for (int i = 0; i < times; ++i) line("key " + name);
        return *this;
    }
    KeyScript& shot(const std::string& file) {
        line("shot " + file);
        return *this;
    }
    // Enter, then one more key for the last wait.
    std::string finish() {
        // For "Neu" the letters come at 0.6, 0.7 and 0.8 s, Enter at 0.9 s and the x at 2.0 s.
        // Call it last, since it ends the script.
        key("Enter");
        // The pause keeps the x clear of Enter: keys that arrive before the last wait are thrown
        // away, and the list would then go on waiting.
        time_ += 1.0;
        line("key x");
        return text_;
    }

private:
    void line(const std::string& action) {
        // The clock moves before the line is written, so the first event is at 0.6 s and no two
        // events share a time. Shots take a step of their own as well.
        time_ += 0.1;
        text_ += "at " + std::to_string(time_) + " " + action + "\n";
    }
    double time_ = 0.5;
    std::string text_;
};

classic_test::CycleResult runList(const fs::path& dir, int16_t seconds, const std::string& script) {
    // Must be set before the cycle starts, as the screen takes the run's time from this global. It
    // keeps its value after the call, so each run sets it anew.
    classic::run.elapsedSeconds = seconds;
    return runCycle(ClassicScreen::TopTen, dir, script);
}

TEST(ClassicTopTen, NewListWithAnnaIsTheExampleFile) {
    test::ScratchDir dir;
    auto result = runList(dir.path(), 95, KeyScript().type("Anna").finish());
    EXPECT_EQ(result.screens, kListThenIntro);
    EXPECT_EQ(test::readFile(dir / "korva.bst"), "Anna\r\n 95 \r\n" + defaultPlaces(9));
    // The list is the only file in the folder: the save leaves nothing else beside it.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"korva.bst"});
}

// In a list that was read, a time equal to place 10 earns nothing, so 0 seconds against default
// places of 0 would get no name entry. A new list makes an exception.
TEST(ClassicTopTen, NewListGivesPlaceOneEvenToZeroSeconds) {
    test::ScratchDir dir;
    runList(dir.path(), 0, KeyScript().type("Null").finish());
    EXPECT_EQ(test::readFile(dir / "korva.bst"), "Null\r\n 0 \r\n" + defaultPlaces(9));
}

TEST(ClassicTopTen, NameEntryEditing) {
    struct Case {
        const char* what;
        std::string script;
        std::string stored;
    };
    // Each script runs against a new list, so the stored name is the first line of the file. In
    // the first case Backspace takes the "!" and Left the last "e" of "Annabelle!", which leaves
    // "Annabell". Five times Backspace after "ab" stops at the empty line, and "Cy" starts afresh.
    // The umlaut goes in as two bytes and is stored as one.
    const Case cases[] = {
        {"Backspace and Left take back one each", KeyScript().type("Annabelle!").key("Backspace").key("Left").finish(),
         "Annabell"},
        {"Esc clears the line", KeyScript().type("Xaver").key("Esc").type("Ida").finish(), "Ida"},
        {"taking back more than there is", KeyScript().type("ab").key("Backspace", 5).type("Cy").finish(), "Cy"},
        {"cut to ten characters", KeyScript().type("Maximilian-Alexander").finish(), "Maximilian"},
        {"other keys are ignored", KeyScript().type("Jo").key("Tab").key("Right").key("F1").type("e").finish(),
         "Joe"},
        {"blanks, commas and quotes are kept", KeyScript().type(" a, \"b\"").finish(), " a, \"b\""},
        {"umlauts as code page 437 bytes", KeyScript().type("J\xC3\xBCrgen").finish(), "J\x81rgen"},
        // Only 255 characters are taken: 260 typed, 250 taken back leaves 5.
        {"at most 255 characters", KeyScript().type(std::string(260, 'a')).key("Backspace", 250).type("bc").finish(),
         "aaaaabc"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case; otherwise the second case would find the first one's list and
        // no longer test a new one.
        test::ScratchDir dir;
        auto result = runList(dir.path(), 95, c.script);
        EXPECT_EQ(result.screens, kListThenIntro) << c.what;
        EXPECT_EQ(test::readFile(dir / "korva.bst"), c.stored + "\r\n 95 \r\n" + defaultPlaces(9)) << c.what;
    }
}

TEST(ClassicTopTen, EnterWithoutANameWritesNothing) {
    for (bool withFile : {false, true}) {
        test::ScratchDir dir;
        if (withFile) test::writeFile(dir / "korva.bst", tenthsList());
        // Esc empties the line, so Enter confirms an empty name although letters were typed
        // before.
        auto result = runList(dir.path(), 95, KeyScript().type("ab").key("Esc").finish());
        EXPECT_EQ(result.screens, kListThenIntro);
        if (withFile) {
            EXPECT_EQ(test::readFile(dir / "korva.bst"), tenthsList());
        } else {
            // Without a list beforehand, not even one of default places is created.
            EXPECT_TRUE(filesIn(dir.path()).empty());
        }
    }
}

TEST(ClassicTopTen, PlaceInAnExistingList) {
    struct Case {
        int16_t seconds;
        std::string expected;
    };
    auto entry = [](const std::string& name, int seconds) { return name + "\r\n " + std::to_string(seconds) + " \r\n"; };
    // Places 1 to 5 are the same in the first three expected lists; a new entry goes before or
    // after them as a block.
    std::string top5 = entry("P1", 100) + entry("P2", 90) + entry("P3", 80) + entry("P4", 70) + entry("P5", 60);
    const Case cases[] = {
        // Equal to place 6: below it, and place 10's 10 seconds drop out.
        {50, top5 + entry("P6", 50) + entry("Neu", 50) + entry("P7", 40) + entry("P8", 30) + entry("P9", 20)},
        // One better than place 10: place 10.
        {11, top5 + entry("P6", 50) + entry("P7", 40) + entry("P8", 30) + entry("P9", 20) + entry("Neu", 11)},
        {101, entry("Neu", 101) + top5 + entry("P6", 50) + entry("P7", 40) + entry("P8", 30) + entry("P9", 20)},
        // Equal to place 10: no place, no name entry, file as it was.
        {10, tenthsList()},
    };
    for (const Case& c : cases) {
        test::ScratchDir dir;
        // Written again for each case, as a run that earns a place changes the file.
        test::writeFile(dir / "korva.bst", tenthsList());
        // All cases get the same script, also the run of 10 seconds that has no name entry; it
        // must still lead on to the intro and leave the file alone.
        auto result = runList(dir.path(), c.seconds, KeyScript().type("Neu").finish());
        EXPECT_EQ(result.screens, kListThenIntro) << c.seconds << " s";
        EXPECT_EQ(test::readFile(dir / "korva.bst"), c.expected) << c.seconds << " s";
    }
}

TEST(ClassicTopTen, ShortOrDamagedFileKeepsWhatCanBeRead) {
    struct Case {
        const char* what;
        std::string file;
        std::string expected;  // after a run of 5 seconds named Neu
    };
    // The run of 5 seconds ranks below the readable times and above places with 0 seconds, so
    // "Neu" marks where the readable part ends. Each expected file is filled up to ten places:
    // three read, one new and six default ones in the first case. The junk is built with an
    // explicit length of 8 because it begins with a zero byte; only its two bytes before 0x1A come
    // back as a name, with 0 seconds.
    const Case cases[] = {
        {"three places, then the end", "Ada\r\n 30 \r\nBea\r\n 20 \r\nCid\r\n 10 \r\n",
         "Ada\r\n 30 \r\nBea\r\n 20 \r\nCid\r\n 10 \r\nNeu\r\n 5 \r\n" + defaultPlaces(6)},
        // The broken place reads 0 seconds and the places after it are kept.
        {"a broken number", "Ada\r\n 30 \r\nBea\r\nzwanzig\r\nCid\r\n 10 \r\n",
         "Ada\r\n 30 \r\nBea\r\n 0 \r\nCid\r\n 10 \r\nNeu\r\n 5 \r\n" + defaultPlaces(6)},
        {"empty", "", "Neu\r\n 5 \r\n" + defaultPlaces(9)},
        {"binary junk", std::string("\x00\xFF\x1A junk", 8),
         "Neu\r\n 5 \r\n" + std::string("\x00\xFF", 2) + "\r\n 0 \r\n" + defaultPlaces(8)},
    };
    for (const Case& c : cases) {
        test::ScratchDir dir;
        test::writeFile(dir / "korva.bst", c.file);
        auto result = runList(dir.path(), 5, KeyScript().type("Neu").finish());
        // Damaged contents must not end the program with an error.
        EXPECT_EQ(result.exitStatus, 0) << c.what;
        EXPECT_EQ(result.screens, kListThenIntro) << c.what;
        EXPECT_EQ(test::readFile(dir / "korva.bst"), c.expected) << c.what;
    }
}

TEST(ClassicTopTen, FileNameInAnyLetterCase) {
    for (const char* name : {"KORVA.BST", "Korva.Bst"}) {
        test::ScratchDir dir;
        test::writeFile(dir / name, tenthsList());
        runList(dir.path(), 95, KeyScript().type("Neu").finish());
        // Read, and replaced under its own name.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{name});
        std::string written = test::readFile(dir / name);
        // rfind with position 0 can only match at the start, so this checks the first three
        // places: 95 seconds rank between 100 and 90.
        EXPECT_EQ(written.rfind("P1\r\n 100 \r\nNeu\r\n 95 \r\nP2\r\n 90 \r\n", 0), 0u) << name;
    }
}

TEST(ClassicTopTen, FailedSaveIsShownOnTheListAndSaidOnce) {
    test::ScratchDir dir;
    // A link that leads to no file: not read, and not replaced.
    fs::create_symlink("gone/korva.bst", dir / "korva.bst");
    // Written out by hand because the shot has to fall between Enter and the last key, when the
    // final list is up; finish() leaves no room for it there.
    auto result = runList(dir.path(), 95,
                          "at 1 type Neu\n"
                          "at 2 key Enter\n"
                          "at 3 shot final.png\n"
                          "at 4 key x\n");
    EXPECT_EQ(result.exitStatus, 0) << "standard error: " << result.errorOutput;
    EXPECT_EQ(result.screens, kListThenIntro);
    // Reads the link itself, not its target: the failed save must leave it in place and pointing
    // where it did.
    EXPECT_EQ(fs::read_symlink(dir / "korva.bst"), "gone/korva.bst");
    EXPECT_EQ(result.errorOutput.rfind("korvalinx-classic: ", 0), 0u) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("korva.bst"), std::string::npos) << result.errorOutput;
    // Exactly one line end means the failure was reported once.
    EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
    // The final list holds the run as it would stand, and says that it was
    // not kept, in light red under the last place.
    test::Shot final = test::readShot(dir / "final.png");
    // The numbers are row, column and colour. Place n stands in row 7 + n, so place 1 is in row 8
    // and place 10 in row 17.
    classic_test::expectText(final, 8, 11, 3, " 1 - Neu");
    classic_test::expectText(final, 19, 9, 12, "Liste nicht gespeichert!");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"final.png", "korva.bst"}));
}

TEST(ClassicTopTen, DirectoryOfTheListsNameIsNoList) {
    test::ScratchDir dir;
    fs::create_directory(dir / "korva.bst");
    // A file inside shows later that the directory was neither emptied nor replaced by a new one
    // of the same name.
    test::writeFile(dir / "korva.bst" / "keep", "x");
    // Not an ordinary file: a new list, place 1 even for 0 seconds; the save
    // fails and the directory stays.
    auto result = runList(dir.path(), 0, KeyScript().type("Neu").finish());
    EXPECT_EQ(result.screens, kListThenIntro);
    EXPECT_TRUE(fs::is_directory(dir / "korva.bst"));
    EXPECT_EQ(test::readFile(dir / "korva.bst" / "keep"), "x");
    EXPECT_NE(result.errorOutput.find("korva.bst"), std::string::npos) << "standard error: " << result.errorOutput;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"korva.bst"});
}

TEST(ClassicTopTen, KeysTypedBeforeTheLastWaitAreDiscarded) {
    test::ScratchDir dir;
    // The q after Enter must not end the list; the list waits for the 3 s key.
    auto result = runList(dir.path(), 95,
                          "at 1 type Bo\n"
                          "at 1 key Enter\n"
                          "at 1 key q\n"
                          "at 2 shot waiting.png\n"
                          "at 3 key x\n");
    EXPECT_EQ(result.screens, kListThenIntro);
    // The shot is due after the q and before the x, and is taken as the sign that the list was
    // still up in between.
    EXPECT_TRUE(fs::exists(dir / "waiting.png"));
    EXPECT_EQ(test::readFile(dir / "korva.bst"), "Bo\r\n 95 \r\n" + defaultPlaces(9));
}

TEST(ClassicTopTenPicture, FrameFillTextsAndNameField) {
    test::ScratchDir dir;
    // Each shot falls half a second after the keys it is to show: the untouched field, "Anna",
    // then "An" once Backspace and Left have each taken a letter, and last the list after Enter.
    auto result = runList(dir.path(), 95,
                          "at 0.5 shot entry.png\n"
                          "at 1 type Anna\n"
                          "at 1.5 shot typed.png\n"
                          "at 2 key Backspace\n"
                          "at 2 key Left\n"
                          "at 2.5 shot erased.png\n"
                          "at 3 key Enter\n"
                          "at 3.5 shot final.png\n"
                          "at 4 key x\n");
    EXPECT_EQ(result.screens, kListThenIntro);

    test::Shot entry = test::readShot(dir / "entry.png");
    // Stops the test here if the shot has the wrong width, before single pixels are read from it.
    ASSERT_EQ(entry.width, 320);
    // Outside the dark-grey ellipse (radii 157 x 97) all white, the light-grey
    // ring (158 x 98) just outside it.
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {1, 100}, {319, 100}, {160, 1}, {160, 199}})
        EXPECT_EQ(entry.at(x, y), 15) << x << "," << y;
    // The centre is (160, 100), so the ring's left edge is at 160 - 158 = 2 and the ellipse's at
    // 160 - 157 = 3. The checks below do the same for the right, top and bottom edges.
    EXPECT_EQ(entry.at(2, 100), 7);
    EXPECT_EQ(entry.at(3, 100), 8);
    EXPECT_EQ(entry.at(318, 100), 7);
    EXPECT_EQ(entry.at(317, 100), 8);
    EXPECT_EQ(entry.at(160, 2), 7);
    EXPECT_EQ(entry.at(160, 3), 8);
    EXPECT_EQ(entry.at(160, 198), 7);
    EXPECT_EQ(entry.at(160, 197), 8);
    EXPECT_EQ(entry.at(160, 100), 0);
    int outsideNotWhite = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Half axes 1.5 pixels larger than the ring's 158 x 98 keep its rounded edge out of
            // the count. The pixel at (1, 100) is thus not counted here, but it is among the
            // single points above.
            double dx = (x - 160) / 159.5;
            double dy = (y - 100) / 99.5;
            // Adds 1 for each wrong pixel, so a broken picture gives one failure with a count
            // instead of thousands of messages.
            outsideNotWhite += dx * dx + dy * dy >= 1.0 && entry.at(x, y) != 15;
        }
    }
    EXPECT_EQ(outsideNotWhite, 0) << "everything outside the frame is white";

    classic_test::expectText(entry, 6, 14, 11, "Die besten Zehn");
    // Column 15 holds the field's left frame line.
    classic_test::expectText(entry, 8, 11, 3, " 1 -");
    // The default name stands in the field until the first key is typed.
    classic_test::expectText(entry, 8, 16, 3, "...");
    classic_test::expectText(entry, 8, 27, 3, " 95 ");
    classic_test::expectText(entry, 10, 11, 3, " 3 - ...");
    classic_test::expectText(entry, 17, 10, 3, " 10 - ...");
    classic_test::expectText(entry, 17, 27, 3, " 0 ");
    // The name field of place 1: a white frame, a black one around it.
    for (int x = 118; x <= 200; ++x) {
        // With columns 8 pixels wide, the ten characters from column 16 cover x = 120 to 199. The
        // frame at 118 and 200 therefore lies in columns 15 and 26, which is why the texts are
        // compared around those columns.
        EXPECT_EQ(entry.at(x, 54), 15) << x;
        EXPECT_EQ(entry.at(x, 64), 15) << x;
    }
    for (int y = 54; y <= 64; ++y) {
        EXPECT_EQ(entry.at(118, y), 15) << y;
        EXPECT_EQ(entry.at(200, y), 15) << y;
    }
    // Colours are not negative, so a sum of 0 means that both the upper and the lower pixel are
    // black.
    for (int x = 117; x <= 201; ++x) EXPECT_EQ(entry.at(x, 53) + entry.at(x, 65), 0) << x;

    test::Shot typed = test::readShot(dir / "typed.png");
    classic_test::expectText(typed, 8, 16, 3, "Anna");
    test::Shot erased = test::readShot(dir / "erased.png");
    // The two blanks check that the letters taken back were also wiped from the screen.
    classic_test::expectText(erased, 8, 16, 3, "An  ");

    test::Shot final = test::readShot(dir / "final.png");
    int insideOther = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Half axes one pixel smaller than the dark-grey ellipse's 157 x 97 leave the frame
            // out, so only the inside is counted.
            double dx = (x - 160) / 156.0;
            double dy = (y - 100) / 96.0;
            uint8_t pixel = final.at(x, y);
            // Allowed are the black ground, colour 3 of the entries and colour 11 of the heading.
            // White left over from the name field would be counted.
            insideOther += dx * dx + dy * dy <= 1.0 && pixel != 0 && pixel != 3 && pixel != 11;
        }
    }
    EXPECT_EQ(insideOther, 0) << "inside only the texts, no name field frame";
    classic_test::expectText(final, 8, 11, 3, " 1 - An   ");
    classic_test::expectText(final, 9, 11, 3, " 2 - ...");
    classic_test::expectText(final, 17, 10, 3, " 10 - ...");
}

TEST(ClassicTopTenPicture, EmptyNameStaysOnTheFinalList) {
    test::ScratchDir dir;
    test::writeFile(dir / "korva.bst", tenthsList());
    // 11 seconds beat only the 10 of place 10, so P9 stays where it was and the run takes the last
    // row, with Enter as its whole name entry.
    runList(dir.path(), 11,
            "at 1 key Enter\n"
            "at 2 shot final.png\n"
            "at 3 key x\n");
    test::Shot final = test::readShot(dir / "final.png");
    classic_test::expectText(final, 16, 11, 3, " 9 - P9");
    // The blanks after the dash show that neither the old name P10 nor the three dots stand there.
    classic_test::expectText(final, 17, 10, 3, " 10 -      ");
    classic_test::expectText(final, 17, 27, 3, " 11 ");
}

TEST(ClassicTopTenPicture, LongNameRunsOnIntoTheNextRow) {
    test::ScratchDir dir;
    // From column 16, 25 characters fill the row; the 26th and 27th go on
    // at the start of the next one.
    runList(dir.path(), 95, KeyScript().type(std::string(27, 'W')).shot("typed.png").finish());
    test::Shot typed = test::readShot(dir / "typed.png");
    // Column 26 holds the field's right frame line.
    classic_test::expectText(typed, 8, 16, 3, std::string(10, 'W'));
    // Of the 27 letters, 10 are in columns 16 to 25, one is under the frame line in column 26 and
    // is not compared, 14 are in columns 27 to 40, and 2 are in the next row. The letters also
    // cover the seconds shown from column 27.
    classic_test::expectText(typed, 8, 27, 3, std::string(14, 'W'));
    classic_test::expectText(typed, 9, 1, 3, "WW ");
    // Only the picture runs on; the stored name is cut to ten characters and the seconds are
    // intact.
    EXPECT_EQ(test::readFile(dir / "korva.bst"), "WWWWWWWWWW\r\n 95 \r\n" + defaultPlaces(9));
}

}  // namespace
