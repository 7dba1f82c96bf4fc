// SPDX-License-Identifier: GPL-3.0-or-later
// Name entry after a run, driven in this process: a stand-in back end types
// one keystroke per star step, the way a player would.
#include "high_score_test_helpers.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"

#include "common/random.h"
#include "host/backend.h"
#include "host/pc/machine.h"
#include "platform/screen.h"
#include "stars/stars.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using hs_test::fileImage;
using hs_test::Place;
using hs_test::tableOf;
using hs_test::textAt;

// Runs enterHighScore and applyNameKey in this process, with TypingBackend in place of the real
// host. A paced step first shows the test the screen and then pushes one key, so a key pushed in
// step n is seen on the screen in step n + 1; the step numbers in the tests follow from that. The
// fixture prepares the machine, the random seed, the graphics mode and the stars, and works in a
// scratch folder, where the saved table is compared byte for byte with an expected image.
host::BiosKey charKey(uint8_t code) { return {code, 0}; }
host::BiosKey extendedKey(uint8_t scanCode) { return {0, scanCode}; }

// A "\r" in the text becomes code 13, the same as kEnter, so typed("Ab\r") types a name and
// confirms it.
std::vector<host::BiosKey> typed(const std::string& text) {
    std::vector<host::BiosKey> keys;
    for (char c : text) keys.push_back(charKey(static_cast<uint8_t>(c)));
    return keys;
}

std::vector<host::BiosKey> operator+(std::vector<host::BiosKey> a, const std::vector<host::BiosKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const host::BiosKey kEnter = charKey(13);
const host::BiosKey kEsc = charKey(27);
const host::BiosKey kBackspace = charKey(8);
// Arrow keys have no character: the first code is 0 and the second is the PC scan code, 75 for
// Left and 77 for Right.
const host::BiosKey kLeft = extendedKey(75);
const host::BiosKey kRight = extendedKey(77);

// Delivers the next keystroke at each star step; a name entry that never
// ends is stopped after a while.
class TypingBackend : public host::Backend {
public:
    std::vector<host::BiosKey> keys;
    int keysFromStep = 1;                     // the step that delivers the first key
    std::function<void(int step)> onStep;     // sees the screen as each pass left it
    int steps = 0;

    void pollInput() override {}
    // Name entry is expected to poll between star steps. A blocking wait would find no key here,
    // so it ends the run with status 3, which enter reports as a failure.
    void waitForKey() override { throw host::ProgramEnd{3}; }
    uint32_t tickCount() override { return 0; }
    void waitTickChanges(uint32_t) override {}
    void pacedStep(uint32_t) override {
        ++steps;
        // The look at the screen comes before the push, so onStep sees the effect of earlier keys
        // but not of the one delivered in this step.
        if (onStep) onStep(steps);
        if (steps > 2000) throw host::ProgramEnd{4};
        // Before keysFromStep the difference is negative and wraps to a huge index; the step test
        // below keeps it from counting. After the last key the index is past the end and nothing
        // more is pushed.
        size_t index = static_cast<size_t>(steps - keysFromStep);
        if (steps >= keysFromStep && index < keys.size()) host::machine().keys.push(keys[index]);
    }
    void queueTone(uint16_t, uint32_t) override {}
};

class NameEntry : public ::testing::Test {
protected:
    NameEntry() {
        host::resetMachine();
        host::installBackend(&backend);
        // A fixed seed gives each test the same random numbers, so the starry background does not
        // vary from run to run.
        seedRandom(43200.0);
        setGraphicsMode();
        placeStars();
        randomiseStarSpeeds(3, 1);
    }
    // Runs before the members are destroyed, so the host lets go of backend while the object still
    // exists.
    ~NameEntry() override { host::installBackend(nullptr); }

    // Runs enterHighScore; returns what it wrote on standard error.
    std::string enter(int16_t seconds) {
        ::testing::internal::CaptureStderr();
        // The exception is caught here so that the capture of standard error is ended in any case;
        // exit status 3 means a blocking wait, 4 more than 2000 steps.
        try {
            enterHighScore(seconds);
        } catch (const host::ProgramEnd& end) {
            ADD_FAILURE() << "name entry did not end by itself (" << end.exitStatus << ")";
        }
        return ::testing::internal::GetCapturedStderr();
    }
    bool fileExists() { return std::filesystem::exists(folder / "korvalin.bst"); }
    std::string file() { return test::readFile(folder / "korvalin.bst"); }
    const uint8_t* screen() { return host::vgaMemory(); }

    hs_test::InScratchFolder folder;
    TypingBackend backend;
};

TEST_F(NameEntry, RunNoBetterThanPlaceTenShowsAndWritesNothing) {
    backend.keys = typed("Anna") + std::vector{kEnter};
    // With no file the table holds ten places of 10 s, so 10 s is a tie with the last place and
    // does not qualify.
    enter(10);
    EXPECT_EQ(backend.steps, 0);
    EXPECT_FALSE(fileExists());
    // All bytes still 0 means that not even the stars were drawn.
    EXPECT_EQ(std::count(screen(), screen() + host::kScreenBytes, 0), host::kScreenBytes);
}

struct KeysCase {
    const char* what;
    std::vector<host::BiosKey> keys;
    const char* savedName;  // nullptr: nothing is written
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.what; }

class NameEntryKeys : public NameEntry, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(NameEntryKeys, SavesTheNameTypedOrNothing) {
    backend.keys = GetParam().keys;
    // 11 s is the smallest result that beats the default 10 s, so the new name lands in place one
    // above nine defaults.
    EXPECT_EQ(enter(11), "");
    if (GetParam().savedName == nullptr) {
        EXPECT_FALSE(fileExists());
    } else {
        EXPECT_EQ(file(), fileImage(tableOf({{GetParam().savedName, 11}})));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NameEntryKeys,
    ::testing::Values(
        KeysCase{"name and Enter", typed("Anna") + std::vector{kEnter}, "Anna"},
        KeysCase{"Enter on an empty name writes nothing", {kEnter}, nullptr},
        KeysCase{"Esc after a name writes nothing", typed("Anna") + std::vector{kEsc}, nullptr},
        KeysCase{"Backspace removes the last character", typed("Ab") + std::vector{kBackspace} + typed("c\r"), "Ac"},
        KeysCase{"Left acts as Backspace", typed("Ab") + std::vector{kLeft, kLeft} + typed("xy\r"), "xy"},
        KeysCase{"deleting an empty name does nothing", std::vector{kBackspace, kLeft} + typed("z\r"), "z"},
        KeysCase{"deleting everything and Enter writes nothing", typed("a") + std::vector{kBackspace, kEnter}, nullptr},
        KeysCase{"one blank is a name", typed(" \r"), "          "},
        KeysCase{"the eleventh character is ignored", typed("ABCDEFGHIJK\r"), "ABCDEFGHIJ"},
        KeysCase{"a full name still takes Backspace", typed("ABCDEFGHIJK") + std::vector{kBackspace} + typed("Z\r"),
                 "ABCDEFGHIZ"},
        KeysCase{"\xc3\xa4 and code 253 are accepted", std::vector{charKey(132), charKey(253), kEnter}, "\x84\xfd"},
        KeysCase{"254, 255, quote, control keys and other extended keys are not",
                 std::vector{charKey(254), charKey(255), charKey('"'), charKey(9), charKey(1), charKey(0x1a), kRight,
                             extendedKey(72), extendedKey(28)} + typed("a\r"),
                 "a"}),
    test::NamedByPrinter());

TEST_F(NameEntry, KeysTypedBeforeTheTableIsShownAreDiscarded) {
    // If these two keys were kept, the entry would end at once with the name "X" instead of "A".
    host::machine().keys.push(charKey('X'));
    host::machine().keys.push(kEnter);
    backend.keys = typed("A\r");
    enter(11);
    EXPECT_EQ(file(), fileImage(tableOf({{"A", 11}})));
}

TEST_F(NameEntry, TieGoesBelowAndTheNameIsSavedInItsPlace) {
    const std::vector<Place> ladder = {{"a", 500}, {"b", 400}, {"c", 300}, {"d", 200}, {"e", 190},
                                       {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}, {"j", 140}};
    test::writeFile(folder / "korvalin.bst", fileImage(tableOf(ladder)));
    std::string rowsWhenShown[10];
    backend.onStep = [&](int step) {
        // No key has been delivered yet in step 1, so the new row is seen with its name still
        // blank.
        if (step != 1) return;
        for (int place = 1; place <= 10; ++place)
            rowsWhenShown[place - 1] = textAt(screen(), 8 + place, 8, 24, 8, place == 4 ? 31 : 28);
    };
    backend.keys = typed("Neu\r");
    enter(300);
    EXPECT_EQ(rowsWhenShown[2], " 3 - c          5:00  11");
    EXPECT_EQ(rowsWhenShown[3], " 4 -            5:00  11") << "new place highlighted, name still blank";
    EXPECT_EQ(rowsWhenShown[4], " 5 - d          3:20  7 ");
    EXPECT_EQ(rowsWhenShown[9], "10 - i          2:30  6 ");
    // The run of 300 s ties with "c" in place 3 and goes in at place 4; "d" to "i" move down one
    // row and "j" falls off the end.
    EXPECT_EQ(file(), fileImage(tableOf({{"a", 500}, {"b", 400}, {"c", 300}, {"Neu", 300}, {"d", 200},
                                         {"e", 190}, {"f", 180}, {"g", 170}, {"h", 160}, {"i", 150}})));
}

TEST_F(NameEntry, RunBeatingOnlyPlaceTenIsTypedIntoTheLastRow) {
    // Nine places of 102 s and a last one of 100 s leave exactly one place that 101 s can take.
    std::vector<Place> places(10, Place{"old", 102});
    places[9] = {"last", 100};
    test::writeFile(folder / "korvalin.bst", fileImage(tableOf(places)));
    std::string lastRow;
    backend.onStep = [&](int step) {
        // By step 4 the keys I, d and a have been handled and Enter has not. Row 18 is place ten;
        // the place number is read in colour 31 and the name from column 13 on in colour 30.
        if (step == 4) lastRow = textAt(screen(), 18, 8, 5, 8, 31) + "|" + textAt(screen(), 18, 13, 3, 8, 30);
    };
    backend.keys = typed("Ida\r");
    enter(101);
    EXPECT_EQ(lastRow, "10 - |Ida");
    places[9] = {"Ida", 101};
    EXPECT_EQ(file(), fileImage(tableOf(places)));
}

TEST_F(NameEntry, CursorFlashesThroughTheGreysAtTheEndOfTheName) {
    std::vector<int> cursorColours;
    int cursorColumn = 13;
    backend.onStep = [&](int step) {
        if (step == 36) cursorColumn = 14;  // after the 'W' typed at step 35
        // The cursor is the bottom line of its cell.
        cursorColours.push_back(screen()[(8 * 9 + 7) * 320 + 8 * cursorColumn + 3]);
        // The cell after the W must read as blank in the name's colour: the old cursor there is
        // gone and the new one has colour 21.
        if (step == 36) {
            EXPECT_EQ(textAt(screen(), 9, 13, 2, 8, 30), "W ");
        }
    };
    backend.keys = typed("W\x1b");
    backend.keysFromStep = 35;
    enter(11);
    // The cursor moves one grey per step and turns without repeating the end values: 16 to 31
    // takes 16 steps, 30 down to 16 another 15, and 17 to 21 the last 5, which makes 36 steps in
    // all. Typing the W does not restart the sequence.
    std::vector<int> expected;
    for (int colour = 16; colour <= 31; ++colour) expected.push_back(colour);
    for (int colour = 30; colour >= 16; --colour) expected.push_back(colour);
    for (int colour = 17; colour <= 21; ++colour) expected.push_back(colour);
    EXPECT_EQ(cursorColours, expected);
}

TEST_F(NameEntry, DeletingErasesTheOldCursorAndRedrawsTheName) {
    std::string field;
    backend.onStep = [&](int step) {
        // Passes: 'A', 'b', Backspace; the fourth draws the cursor after "A".
        if (step != 4) return;
        field = textAt(screen(), 9, 13, 1, 8, 30);
        const uint8_t cursor = screen()[(8 * 9 + 7) * 320 + 8 * 14];
        field += cursor >= 16 && cursor <= 31 ? "_" : "?";
        // Columns 15 to 23 lie to the right of the new cursor. A pixel of colour 16 or above there
        // would be left from the cursor that stood behind "Ab"; lower colours are not counted.
        int leftovers = 0;
        for (int y = 72; y < 80; ++y)
            for (int x = 8 * 15; x < 8 * 24; ++x) leftovers += screen()[y * 320 + x] >= 16;
        field += std::to_string(leftovers);
    };
    backend.keys = typed("Ab") + std::vector{kBackspace, kEsc};
    enter(11);
    EXPECT_EQ(field, "A_0");
}

TEST_F(NameEntry, FailedSaveIsShownUnderTheTableAndReportedOnce) {
    const std::string old = fileImage(tableOf({{"Alt", 50}}));
    test::writeFile(folder / "korvalin.bst", old);
    backend.keys = typed("Neu\r");
    int firstShown = 0;
    int lastShown = 0;
    std::string nameRow;
    backend.onStep = [&](int step) {
        // Steps without the message are skipped, so firstShown and lastShown enclose the time it
        // is on the screen.
        if (textAt(screen(), 20, 5, 30, 8, 40) != "Bestenliste nicht gespeichert!") return;
        if (firstShown == 0) {
            firstShown = step;
            nameRow = textAt(screen(), 9, 13, 11, 8, 30);
        }
        lastShown = step;
    };
    std::string errors;
    {
        // The new table cannot be written, the line on standard error can.
        test::FileSizeLimit limit(150);
        errors = enter(60);
    }
    EXPECT_EQ(file(), old);
    // rfind with position 0 tests whether the text begins with the prefix. The single line end
    // below shows that the error is written once, although the message stays up for 400 steps.
    EXPECT_EQ(errors.rfind("korvalinx: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("korvalin.bst"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // Shown from the step after Enter on, for the 400 star steps (4 s) until
    // name entry ends; the name stays, without its cursor.
    EXPECT_EQ(firstShown, 5);
    EXPECT_EQ(lastShown - firstShown + 1, 400);
    EXPECT_EQ(backend.steps, lastShown);
    EXPECT_EQ(nameRow, "Neu        ");
}

TEST_F(NameEntry, SavedNameShowsNoFailure) {
    backend.keys = typed("Neu\r");
    bool shown = false;
    backend.onStep = [&](int) { shown = shown || textAt(screen(), 20, 5, 11, 8, 40) == "Bestenliste"; };
    EXPECT_EQ(enter(60), "");
    EXPECT_FALSE(shown);
    EXPECT_EQ(backend.steps, 4) << "name entry ends at the Enter";
}

TEST(NameKey, EffectOfEachKindOfKey) {
    HighScoreEntry entry = hs_test::entryOf({"", 11});
    // Length 0 makes the name empty whatever entryOf put in. The calls below share this entry, so
    // their order matters: "a" is typed and erased again before Enter is tried on an empty name.
    entry.nameLength = 0;
    EXPECT_EQ(applyNameKey(entry, Keystroke{}), NameKeyEffect::None);
    // Backspace on an empty name still answers Erased, but the length must not drop below 0.
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {8, 0}}), NameKeyEffect::Erased);
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {'a', 0}}), NameKeyEffect::Typed);
    EXPECT_EQ(applyNameKey(entry, Keystroke{2, {0, 75}}), NameKeyEffect::Erased);
    EXPECT_EQ(entry.nameLength, 0);
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {13, 0}}), NameKeyEffect::Cancelled);
    EXPECT_EQ(applyNameKey(entry, Keystroke{2, {0, 13}}), NameKeyEffect::None) << "an extended key is no Enter";
    EXPECT_EQ(applyNameKey(entry, Keystroke{2, {0, 'a'}}), NameKeyEffect::None) << "nor a character";
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {'"', 0}}), NameKeyEffect::None);
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {'b', 0}}), NameKeyEffect::Typed);
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {13, 0}}), NameKeyEffect::Confirmed);
    // After Enter the one typed character reads back with nine blanks behind it, the full width of
    // ten.
    EXPECT_EQ(hs_test::nameOf(entry), "b         ");
    EXPECT_EQ(applyNameKey(entry, Keystroke{1, {27, 0}}), NameKeyEffect::Cancelled);
}

}  // namespace
