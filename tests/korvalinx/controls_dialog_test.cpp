// SPDX-License-Identifier: GPL-3.0-or-later
// The controls dialog: the box over the menu, its marker, and how the keys
// move the choice of control device.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_runner.h"
#include "support/shot_text.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Plays generated key scripts through the whole game without a display and judges the dialog by
// its screenshots. dialogScript takes one shot after each key, and expectBox and markedDevice read
// the frame and the marker back out of those shots. The shot number is the link between the two
// sides: s0 is the freshly opened dialog and s<n> belongs to key n, so the expected devices must
// stand in the same order as the keys.
constexpr uint8_t kStar = 15;
// The numbers double as row offsets: device d stands in text row 9 + d, so they must run from 1 to
// 3 in the order of the rows in kBoxRows.
constexpr int kTastatur = 1;
constexpr int kJoystick = 2;
constexpr int kMaus = 3;

const char* const kBoxRows[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3   Tastatur \xB3", "\xB3   Joystick \xB3",
    "\xB3   Maus     \xB3", "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

// The box in colour 46 at column 24 of rows 9..13, apart from the marker cell.
void expectBox(const test::Shot& shot) {
    for (int i = 0; i < 5; ++i) {
        const std::string_view row = kBoxRows[i];
        if (i == 0 || i == 4) {
            EXPECT_TRUE(test::drawnText(shot, 8, 9 + i, 24, 46, row));
        } else {
            // The text is compared in two pieces, columns 24 to 25 and from column 27 on, because
            // column 26 holds the marker in a colour of its own.
            EXPECT_TRUE(test::drawnText(shot, 8, 9 + i, 24, 46, row.substr(0, 2)));
            EXPECT_TRUE(test::drawnText(shot, 8, 9 + i, 27, 46, row.substr(3)));
        }
    }
}

// The device whose row shows the one "*" in colour 70, or 0 when the marker
// is missing or shown more than once.
int markedDevice(const test::Shot& shot) {
    int marked = 0;
    for (int device = kTastatur; device <= kMaus; ++device) {
        if (test::drawnText(shot, 8, 9 + device, 26, 70, "*")) {
            if (marked != 0) return 0;
            marked = device;
        } else if (!test::drawnText(shot, 8, 9 + device, 26, 0, " ")) {
            // A cell with neither the marker nor a blank also gives 0, so leftovers of an old
            // marker cannot pass for an unmarked row.
            return 0;
        }
    }
    return marked;
}

// The rectangle is the box in pixels: columns 24 to 37 are x 192 to 303, rows 9 to 13 are y 72 to
// 111. One pixel of the frame colour is enough to count as shown.
bool boxShown(const test::Shot& shot) { return shot.count(46, 192, 72, 303, 111) > 0; }

// A script that opens the dialog from the menu and then presses `keys`, with
// a shot s0.png of the opened dialog and s<n>.png after the n-th key.
std::string dialogScript(bool mouse, const std::vector<std::string>& keys) {
    std::ostringstream script;
    script << "mouse " << (mouse ? "yes" : "no") << "\n"
           << "at 0.2 key Down\nat 0.3 key Enter\nat 0.4 shot s0.png\n";
    // Keys are 0.1 s apart with the shot halfway between: the third key comes at 0.7 and s3.png at
    // 0.75. The stream prints six significant digits, which hides the rounding error that adding
    // 0.1 builds up.
    double t = 0.5;
    for (size_t n = 0; n < keys.size(); ++n, t += 0.1) {
        script << "at " << t << " key " << keys[n] << "\n"
               << "at " << t + 0.05 << " shot s" << n + 1 << ".png\n";
    }
    return script.str();
}

struct Step {
    const char* key;
    int device;
};

struct CycleCase {
    const char* name;
    bool mouse;
    int startDevice;
    std::vector<Step> steps;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of raw bytes.
void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

// With a mouse driver the marker goes round three devices and starts on Maus. Without one Maus is
// passed over: Down from Joystick wraps to Tastatur, and Up from Tastatur wraps to Joystick.
const CycleCase kCycles[] = {
    {"with_mouse_driver", true, kMaus,
     {{"Down", kTastatur}, {"Down", kJoystick}, {"Down", kMaus}, {"Down", kTastatur},
      {"Up", kMaus}, {"Up", kJoystick}, {"Up", kTastatur}}},
    {"without_mouse_driver", false, kTastatur,
     {{"Down", kJoystick}, {"Down", kTastatur}, {"Up", kJoystick}, {"Up", kTastatur}, {"Up", kJoystick},
      {"Down", kTastatur}}},
};

class ControlsDialogCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(ControlsDialogCycle, ArrowKeysMoveTheMarkerThroughTheDevices) {
    const CycleCase& c = GetParam();
    std::vector<std::string> keys;
    for (const Step& step : c.steps) keys.push_back(step.key);
    test::ScratchDir dir;
    const test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), dialogScript(c.mouse, keys));
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;

    const test::Shot opened = test::readShot(dir / "s0.png");
    expectBox(opened);
    EXPECT_EQ(markedDevice(opened), c.startDevice);
    for (size_t n = 0; n < c.steps.size(); ++n) {
        SCOPED_TRACE("after key " + std::to_string(n + 1) + " " + c.steps[n].key);
        const test::Shot shot = test::readShot(dir / ("s" + std::to_string(n + 1) + ".png"));
        expectBox(shot);
        EXPECT_EQ(markedDevice(shot), c.steps[n].device);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ControlsDialogCycle, ::testing::ValuesIn(kCycles),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ControlsDialog, OtherKeysLeaveTheMarkerWhereItIs) {
    // Among them the keys that end the program from the menu.
    const std::vector<std::string> keys{"Up", "a", "X", "Q", "F10", "Home", "End", "Left",
                                        "Right", "Space", "Tab", "Backspace", "PgDn", "1"};
    test::ScratchDir dir;
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), dialogScript(true, keys)).exitStatus, 0);
    // Starts at 1 because the first key, Up, is the one that does move the marker, from Maus to
    // Joystick. keys[1] is therefore checked in s2.png.
    for (size_t n = 1; n < keys.size(); ++n) {
        SCOPED_TRACE("after key " + keys[n]);
        const test::Shot shot = test::readShot(dir / ("s" + std::to_string(n + 1) + ".png"));
        expectBox(shot);
        EXPECT_EQ(markedDevice(shot), kJoystick);
    }
}

class ControlsDialogLeave : public ::testing::TestWithParam<const char*> {};

TEST_P(ControlsDialogLeave, KeepsTheChosenDeviceAndRebuildsTheMenu) {
    const std::string leaveKey = GetParam();
    // Up to Joystick, leave, and open the dialog again.
    const std::vector<std::string> keys{"Up", leaveKey, "Enter"};
    test::ScratchDir dir;
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), dialogScript(true, keys)).exitStatus, 0);

    const test::Shot menu = test::readShot(dir / "s2.png");
    EXPECT_FALSE(boxShown(menu));
    // Colour 31 is the highlighted entry and 25 a plain one. The highlight must still be on
    // Steuerung, or the Enter that follows would not open the dialog again.
    EXPECT_TRUE(test::drawnText(menu, 8, 11, 14, 31, "Steuerung"));
    EXPECT_TRUE(test::drawnText(menu, 8, 9, 14, 25, "Spiel starten"));
    EXPECT_TRUE(test::drawnText(menu, 8, 13, 14, 25, "Bestenliste zeigen"));

    const test::Shot reopened = test::readShot(dir / "s3.png");
    expectBox(reopened);
    // A dialog that forgot the choice would start on Maus again, as it does with a mouse driver
    // present.
    EXPECT_EQ(markedDevice(reopened), kJoystick);
}

INSTANTIATE_TEST_SUITE_P(Keys, ControlsDialogLeave, ::testing::Values("Esc", "Enter"),
                         test::NamedByPrinter());

}  // namespace
