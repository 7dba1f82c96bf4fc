// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script.h"

#include <gtest/gtest.h>

namespace {

using host::EventKind;
using host::Script;

// One script runs through the settings and actions, and the events are checked by index, so a line
// added to the text shifts the indexes below it.
TEST(Script, SettingsAndEventsAreRead) {
    Script script;
    std::string error;
    // Settings stand before the first "at" line and times never fall, since the parser refuses
    // either order reversed. The comment, the empty line and the \r\n ending must pass unnoticed.
    const std::string text =
        "# a comment\n"
        "\n"
        "start 23:59:58.250\r\n"
        "mouse no\n"
        "joystick yes\n"
        "tones t.log\n"
        "at 0 key Up\n"
        "at 1.5 key \xC3\xA4\n"       // ä
        "at 1.5   type a b\n"
        "at 2 hold lshift\n"
        "at 2 release rshift\n"
        "at 3 mouse 639\n"
        "at 3 joystick -5\n"
        "at 4 shot s.png\n"
        "at 4.000001 cells c.txt\n"
        "at 5 close\n";
    ASSERT_TRUE(host::parseScript(text, script, error)) << error;
    // 86398 seconds and a quarter make 86398250000 microseconds, more than 32 bits hold, hence the
    // int64_t factor.
    EXPECT_EQ(script.startOfDayUs, (23 * 3600 + 59 * 60 + 58) * int64_t{1000000} + 250000);
    EXPECT_FALSE(script.mousePresent);
    EXPECT_TRUE(script.joystickAttached);
    EXPECT_EQ(script.toneLogPath, "t.log");
    // Ten "at" lines give ten events; settings add none. This stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(script.events.size(), 10u);
    // A key without a character has ascii 0 and is told apart by its scan code.
    EXPECT_EQ(script.events[0].key.ascii, 0);
    EXPECT_EQ(script.events[0].key.scan, 72);
    // The two UTF-8 bytes of the letter become the single code page 437 byte 132.
    EXPECT_EQ(script.events[1].key.ascii, 132);
    EXPECT_EQ(script.events[1].timeUs, 1500000);
    // "type" takes the rest of the line after one blank, blanks included, as
    // code page 437 bytes that each become one keystroke.
    EXPECT_EQ(script.events[2].kind, EventKind::Type);
    EXPECT_EQ(script.text(script.events[2]), "a b");
    EXPECT_EQ(script.events[3].kind, EventKind::Hold);
    EXPECT_EQ(script.events[3].shiftBit, host::kLeftShiftHeld);
    EXPECT_EQ(script.events[4].kind, EventKind::Release);
    EXPECT_EQ(script.events[4].shiftBit, host::kRightShiftHeld);
    EXPECT_EQ(script.events[5].value, 639);
    EXPECT_EQ(script.events[6].value, -5);
    EXPECT_EQ(script.events[7].kind, EventKind::Shot);
    EXPECT_EQ(script.text(script.events[7]), "s.png");
    // The sixth decimal counts: a time rounded to milliseconds would give 4000000 here.
    EXPECT_EQ(script.events[8].timeUs, 4000001);
    EXPECT_EQ(script.text(script.events[8]), "c.txt");
    EXPECT_EQ(script.events[9].kind, EventKind::Close);
}

TEST(Script, DefaultsWithoutSettings) {
    Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript("at 1 key F12\n", script, error));
    // Without a "start" line the day begins at noon.
    EXPECT_EQ(script.startOfDayUs, 12 * 3600 * int64_t{1000000});
    EXPECT_TRUE(script.mousePresent);
    EXPECT_FALSE(script.joystickAttached);
    EXPECT_EQ(script.events[0].key.scan, 134);
}

// The name also becomes part of the test's name, so it must be unique and free of blanks and
// punctuation.
struct BrokenLine {
    const char* name;
    const char* text;
    const char* linePrefix;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of BrokenLine.
void PrintTo(const BrokenLine& c, std::ostream* out) { *out << c.name; }

class ScriptErrors : public testing::TestWithParam<BrokenLine> {};

TEST_P(ScriptErrors, NameTheLine) {
    Script script;
    std::string error;
    EXPECT_FALSE(host::parseScript(GetParam().text, script, error));
    EXPECT_EQ(error.rfind(GetParam().linePrefix, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    testing::Values(BrokenLine{"TimeGoesBack", "at 2 key Up\nat 1 key Up\n", "line 2:"},
                    BrokenLine{"SettingAfterEvents", "at 1 key Up\nmouse no\n", "line 2:"},
                    BrokenLine{"UnknownAction", "at 1 jump\n", "line 1:"},
                    BrokenLine{"TimeNotANumber", "\n\nat x key Up\n", "line 3:"},
                    BrokenLine{"NegativeTime", "at -1 key Up\n", "line 1:"},
                    BrokenLine{"UnknownKeyName", "at 1 key Hyper\n", "line 1:"},
                    BrokenLine{"KeyNotInCodePage437", "at 1 key \xE2\x82\xAC\n", "line 1:"},  // € is not in code page 437
                    BrokenLine{"TypedTextNotInCodePage437", "at 1 type \xE2\x82\xAC\n", "line 1:"},
                    BrokenLine{"MousePastTheRange", "at 1 mouse 640\n", "line 1:"},
                    BrokenLine{"HoldOfAnotherKey", "at 1 hold ctrl\n", "line 1:"},
                    BrokenLine{"ShotWithoutFile", "at 1 shot\n", "line 1:"},
                    BrokenLine{"StartPastMidnight", "start 24:00:00\n", "line 1:"},
                    BrokenLine{"MouseNeitherYesNorNo", "mouse maybe\n", "line 1:"},
                    BrokenLine{"UnknownSetting", "speed 3\n", "line 1:"},
                    BrokenLine{"EventWithoutAction", "at 1\n", "line 1:"},
                    // Damaged text: a character cut in two, bytes that are no UTF-8.
                    BrokenLine{"CharacterCutInTwo", "at 1 key Up\nat 2 key \xC3\n", "line 2:"},
                    BrokenLine{"BytesThatAreNoUtf8", "at 1 key Up\n# \xFF\xFE\x01\n", "line 2:"}),
    [](const testing::TestParamInfo<BrokenLine>& param) { return std::string(param.param.name); });

}  // namespace
