// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/pc/cp437.h"
#include "host/headless/script_keys.h"
#include "host/sdl/input_map.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using host::BiosKey;

struct KeyCase {
    SDL_Scancode scancode;
    bool numLock;
    int ascii;  // -1: the key gives no keystroke
    int scan;
};

const KeyCase kKeyCases[] = {
    {SDL_SCANCODE_RETURN, false, 13, 0},    {SDL_SCANCODE_KP_ENTER, true, 13, 0},
    {SDL_SCANCODE_ESCAPE, false, 27, 0},    {SDL_SCANCODE_TAB, false, 9, 0},
    {SDL_SCANCODE_BACKSPACE, false, 8, 0},  {SDL_SCANCODE_UP, true, 0, 72},
    {SDL_SCANCODE_DOWN, false, 0, 80},      {SDL_SCANCODE_LEFT, false, 0, 75},
    {SDL_SCANCODE_RIGHT, false, 0, 77},     {SDL_SCANCODE_HOME, false, 0, 71},
    {SDL_SCANCODE_END, false, 0, 79},       {SDL_SCANCODE_PAGEUP, false, 0, 73},
    {SDL_SCANCODE_PAGEDOWN, false, 0, 81},  {SDL_SCANCODE_INSERT, false, 0, 82},
    {SDL_SCANCODE_DELETE, false, 0, 83},    {SDL_SCANCODE_F1, false, 0, 59},
    {SDL_SCANCODE_F10, false, 0, 68},       {SDL_SCANCODE_F11, false, 0, 133},
    {SDL_SCANCODE_F12, false, 0, 134},
    // The keypad's arrows and the like while NumLock is off ...
    {SDL_SCANCODE_KP_8, false, 0, 72},      {SDL_SCANCODE_KP_2, false, 0, 80},
    {SDL_SCANCODE_KP_4, false, 0, 75},      {SDL_SCANCODE_KP_6, false, 0, 77},
    {SDL_SCANCODE_KP_7, false, 0, 71},      {SDL_SCANCODE_KP_1, false, 0, 79},
    {SDL_SCANCODE_KP_9, false, 0, 73},      {SDL_SCANCODE_KP_3, false, 0, 81},
    {SDL_SCANCODE_KP_0, false, 0, 82},      {SDL_SCANCODE_KP_PERIOD, false, 0, 83},
    // ... and nothing while it is on: the digits come as text then.
    {SDL_SCANCODE_KP_8, true, -1, 0},       {SDL_SCANCODE_KP_PERIOD, true, -1, 0},
    // Printable keys, Space and the modifiers type through text input or not at all.
    {SDL_SCANCODE_A, false, -1, 0},         {SDL_SCANCODE_SPACE, false, -1, 0},
    {SDL_SCANCODE_LSHIFT, false, -1, 0},    {SDL_SCANCODE_RSHIFT, false, -1, 0},
    {SDL_SCANCODE_KP_5, false, -1, 0},
};

TEST(SdlKeyMap, KeysGiveTheBiosKeystrokes) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        SCOPED_TRACE(c.numLock ? "NumLock on" : "NumLock off");
        auto key = host::keystrokeForKey(c.scancode, c.numLock);
        if (c.ascii < 0) {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->ascii, c.ascii);
        EXPECT_EQ(key->scan, c.scan);
    }
}

std::vector<int> asciiOf(const std::vector<BiosKey>& keys) {
    std::vector<int> codes;
    for (BiosKey key : keys) {
        EXPECT_EQ(key.scan, 0);
        codes.push_back(key.ascii);
    }
    return codes;
}

TEST(SdlKeyMap, TextBecomesCodePage437Keystrokes) {
    EXPECT_EQ(asciiOf(host::keystrokesForText("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F")),
              (std::vector<int>{132, 148, 129, 142, 153, 154, 225}));
    EXPECT_EQ(asciiOf(host::keystrokesForText("a Q~")), (std::vector<int>{'a', ' ', 'Q', '~'}));
}

TEST(SdlKeyMap, TextWithoutCodePage437CharactersIsDropped) {
    // The euro sign and a CJK character have no byte; control characters
    // arrive as key presses and must not come twice.
    EXPECT_EQ(asciiOf(host::keystrokesForText("x\xE2\x82\xAC" "y\xE4\xB8\xADz")), (std::vector<int>{'x', 'y', 'z'}));
    EXPECT_TRUE(host::keystrokesForText("\r\t\x1B\x7F\b").empty());
    EXPECT_TRUE(host::keystrokesForText("\xC3").empty());
}

TEST(SdlMouseDriver, RelativeMotionAcrossThePictureSpansTheRange) {
    host::MouseDriver driver;
    EXPECT_EQ(driver.position(), 320) << "a reset driver";
    // Half the picture's width to the right: half the range.
    EXPECT_EQ(driver.moved(400, 800), 639) << "held at the end";
    EXPECT_EQ(driver.moved(-800, 800), 0) << "the whole width back, held at 0";
    EXPECT_EQ(driver.moved(-5, 800), 0);
    // Held at 0, the motion past it is not owed back.
    EXPECT_EQ(driver.moved(400, 800), 320);
    EXPECT_EQ(driver.moved(0, 800), 320) << "a pointer that rests leaves it";
}

TEST(SdlMouseDriver, SmallStepsAddUpWithoutDrift) {
    // A picture 960 wide: one point is 2/3 of a unit.
    host::MouseDriver driver;
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) positions.push_back(driver.moved(1, 960));
    EXPECT_EQ(positions, (std::vector<int>{320, 321, 322, 322, 323, 324}));
    // To and fro by the same amount comes back exactly.
    for (int i = 0; i < 7; ++i) driver.moved(-1, 960);
    for (int i = 0; i < 7; ++i) driver.moved(1, 960);
    EXPECT_EQ(driver.position(), 324);
    // A picture of no width (a minimised window) moves nothing.
    EXPECT_EQ(driver.moved(50, 0), 324);
}

TEST(SdlMouseDriver, ARangeHoldsThePositionSoThatTheWayBackMovesAtOnce) {
    struct Case {
        const char* what;
        int16_t least, most;
        int16_t atSet;   // where a driver at 320 is once the range is set
        int dx;          // then, over a picture 640 wide
        int16_t pushed;  // where that motion leaves it
        int16_t back;    // and where 10 points back leave it
    };
    const Case cases[] = {
        {"within the range", 40, 600, 320, 500, 600, 590},
        {"the other end", 40, 600, 320, -500, 40, 50},
        {"a range that leaves the position out", 400, 472, 400, 20, 420, 410},
        {"ends beyond the driver's own", -50, 900, 320, 500, 639, 629},
        {"most below least: one place", 200, 100, 200, -50, 200, 200},
    };
    for (const Case& c : cases) {
        host::MouseDriver driver;
        EXPECT_EQ(driver.setRange(c.least, c.most), c.atSet) << c.what;
        EXPECT_EQ(driver.moved(c.dx, 640), c.pushed) << c.what;
        EXPECT_EQ(driver.moved(c.dx > 0 ? -10 : 10, 640), c.back) << c.what;
    }
    // The whole range again: the position stays where it was.
    host::MouseDriver driver;
    driver.setRange(40, 600);
    driver.moved(-500, 640);
    EXPECT_EQ(driver.setRange(0, 639), 40);
    EXPECT_EQ(driver.moved(-100, 640), 0);
}

TEST(SdlPad, DpadOverridesTheStick) {
    struct Case {
        int16_t stick;
        bool left, right;
        int16_t reading;
    };
    const Case cases[] = {
        {0, false, false, 64},     {-32768, false, false, 0}, {32767, false, false, 128},
        {0, true, false, 0},       {0, false, true, 128},     {32767, true, false, 0},
        {-32768, false, true, 128}, {-32768, true, true, 0},  {200, true, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick << " left " << c.left << " right " << c.right);
        EXPECT_EQ(host::padReading(c.stick, c.left, c.right), c.reading);
    }
}

TEST(SdlPad, ButtonsGiveEnterEscSpaceAndUpDown) {
    struct Case {
        SDL_GameControllerButton button;
        int ascii;  // -1: no keystroke
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 13},     {SDL_CONTROLLER_BUTTON_START, 13}, {SDL_CONTROLLER_BUTTON_B, 27},
        {SDL_CONTROLLER_BUTTON_BACK, 27},  {SDL_CONTROLLER_BUTTON_X, ' '},    {SDL_CONTROLLER_BUTTON_Y, -1},
        {SDL_CONTROLLER_BUTTON_GUIDE, -1}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        auto key = host::keystrokeForPadButton(c.button);
        EXPECT_EQ(key ? key->ascii : -1, c.ascii);
        if (key) {
            EXPECT_EQ(key->scan, 0);
        }
    }
    // Up and down of the D-pad are the arrows (menus), left and right steer.
    EXPECT_EQ(host::keystrokeForPadButton(SDL_CONTROLLER_BUTTON_DPAD_UP)->scan, 72);
    EXPECT_EQ(host::keystrokeForPadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN)->scan, 80);
    EXPECT_EQ(host::keystrokeForJoystickButton(0)->ascii, 13);
    EXPECT_EQ(host::keystrokeForJoystickButton(1)->ascii, 27);
    EXPECT_EQ(host::keystrokeForJoystickButton(2)->ascii, ' ');
    EXPECT_FALSE(host::keystrokeForJoystickButton(3));
}

TEST(SdlJoystick, AxisReadsZeroToOneHundredTwentyEightWithRestAtSixtyFour) {
    EXPECT_EQ(host::joystickReading(-32768), 0);
    EXPECT_EQ(host::joystickReading(0), 64);
    EXPECT_EQ(host::joystickReading(32767), 128);
    EXPECT_EQ(host::joystickReading(-16384), 32);
    EXPECT_EQ(host::joystickReading(16384), 96);
    int16_t previous = 0;
    for (int axis = -32768; axis <= 32767; axis += 97) {
        int16_t reading = host::joystickReading(static_cast<int16_t>(axis));
        ASSERT_GE(reading, previous);
        ASSERT_LE(reading, 128);
        previous = reading;
    }
}


// A recording writes each keystroke the window takes in as a script word; a
// keystroke without one would be lost from the recording while the game got
// it, and the replay would go its own way.
TEST(WindowKeysInScripts, EveryKeystrokeTheWindowGivesHasAWordThatReadsBack) {
    std::vector<BiosKey> given;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        for (bool numLock : {false, true})
            if (auto key = host::keystrokeForKey(static_cast<SDL_Scancode>(scancode), numLock)) given.push_back(*key);
    // Text input: every character code page 437 has, control pictures included.
    for (int code = 0; code < 256; ++code) {
        std::string utf8;
        host::appendUtf8(host::cp437ToUnicode(static_cast<uint8_t>(code)), utf8);
        for (BiosKey key : host::keystrokesForText(utf8)) given.push_back(key);
    }
    ASSERT_GT(given.size(), 250u);
    for (BiosKey key : given) {
        const std::string word = host::scriptKeyWord(key);
        ASSERT_FALSE(word.empty()) << "no word for " << int{key.ascii} << " " << int{key.scan};
        std::optional<BiosKey> back = host::scriptKey(word);
        ASSERT_TRUE(back) << word;
        EXPECT_EQ(back->ascii, key.ascii) << word;
        EXPECT_EQ(back->scan, key.scan) << word;
        // One word: no blank inside that the script's reader would split at.
        EXPECT_EQ(word.find_first_of(" \t\r\n"), std::string::npos) << word;
    }
}

}  // namespace
