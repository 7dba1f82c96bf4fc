// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's key events as the game sees them: text from what the layout
// typed, named keys by name, SHIFT by side, and the keys left to the browser.
#include "host/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::BiosKey;
using host::BrowserKey;

struct KeyCase {
    const char* name;
    BrowserKey key;
    // An empty list means that the key must give the game nothing. A bare number below 256 is a
    // scan code with ascii 0, such as 72 for ArrowUp.
    std::vector<int> strokes;  // ascii << 8 | scan
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// Ascii fills the high byte and scan the low one, so neither can hide an error in the other: Enter
// gives 13 << 8 = 3328, F10 gives 68.
std::vector<int> strokesOf(const BrowserKey& key) {
    std::vector<int> out;
    for (BiosKey stroke : host::keystrokesForBrowserKey(key)) out.push_back(stroke.ascii << 8 | stroke.scan);
    return out;
}

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Comparing whole lists also checks the number of keystrokes, so a key reported twice fails.
TEST_P(BrowserKeyTest, GivesTheKeystrokesOfThePc) {
    EXPECT_EQ(strokesOf(GetParam().key), GetParam().strokes);
}

// The key's text decides, not its place: "z" from KeyY gives z. Text arrives as UTF-8 and leaves
// in code page 437, so the two bytes C3 A4 become the single code 132, while the euro sign has no
// code there and gives nothing. The flags after the location are Ctrl, Alt and the system key.
// Ctrl or Alt alone suppresses a letter, but both together are AltGr and must still type.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyTest,
    ::testing::Values(
        KeyCase{"LetterOnAnyLayout", {"z", "KeyY", 0}, {'z' << 8}},
        KeyCase{"ShiftedLetter", {"Q", "KeyQ", 0}, {'Q' << 8}},
        KeyCase{"UmlautAsCodePage437", {"\xC3\xA4", "Quote", 0}, {132 << 8}},
        KeyCase{"SharpS", {"\xC3\x9F", "Minus", 0}, {225 << 8}},
        KeyCase{"AltGrTypesText", {"@", "KeyQ", 0, true, true}, {'@' << 8}},
        KeyCase{"CharacterCodePage437Lacks", {"\xE2\x82\xAC", "KeyE", 0}, {}},
        KeyCase{"Space", {" ", "Space", 0}, {' ' << 8}},
        KeyCase{"Enter", {"Enter", "Enter", 0}, {13 << 8}},
        KeyCase{"KeypadEnter", {"Enter", "NumpadEnter", 3}, {13 << 8}},
        KeyCase{"Escape", {"Escape", "Escape", 0}, {27 << 8}},
        KeyCase{"Tab", {"Tab", "Tab", 0}, {9 << 8}},
        KeyCase{"Backspace", {"Backspace", "Backspace", 0}, {8 << 8}},
        KeyCase{"ArrowUp", {"ArrowUp", "ArrowUp", 0}, {72}},
        KeyCase{"KeypadArrowWithoutNumLock", {"ArrowDown", "Numpad2", 3}, {80}},
        KeyCase{"KeypadDigitWithNumLock", {"2", "Numpad2", 3}, {'2' << 8}},
        KeyCase{"Home", {"Home", "Home", 0}, {71}}, KeyCase{"End", {"End", "End", 0}, {79}},
        KeyCase{"F10", {"F10", "F10", 0}, {68}},
        KeyCase{"F11StaysWithTheBrowser", {"F11", "F11", 0}, {}},
        KeyCase{"CtrlLetterStaysWithTheBrowser", {"r", "KeyR", 0, true}, {}},
        KeyCase{"AltLetterStaysWithTheBrowser", {"f", "KeyF", 0, false, true}, {}},
        KeyCase{"SystemKeyStaysWithTheBrowser", {"q", "KeyQ", 0, false, false, true}, {}},
        KeyCase{"ShiftTypesNothing", {"Shift", "ShiftRight", 2}, {}},
        KeyCase{"DeadKeyTypesNothing", {"Dead", "BracketLeft", 0}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// An empty code leaves only the location to tell the sides apart, 1 for left and 2 for right. Any
// other key must give 0, so that it sets no SHIFT bit.
TEST(BrowserShiftKeys, SideComesFromTheCodeOrTheLocation) {
    EXPECT_EQ(host::shiftBitOf({"Shift", "ShiftLeft", 1}), host::kLeftShiftHeld);
    EXPECT_EQ(host::shiftBitOf({"Shift", "ShiftRight", 2}), host::kRightShiftHeld);
    EXPECT_EQ(host::shiftBitOf({"Shift", "", 2}), host::kRightShiftHeld);
    EXPECT_EQ(host::shiftBitOf({"Shift", "", 1}), host::kLeftShiftHeld);
    EXPECT_EQ(host::shiftBitOf({"a", "KeyA", 0}), 0);
    // Alt makes the difference here: Enter without it must stay a keystroke for the game.
    EXPECT_TRUE(host::isFullscreenKey({"Enter", "Enter", 0, false, true}));
    EXPECT_FALSE(host::isFullscreenKey({"Enter", "Enter", 0}));
}

}  // namespace
