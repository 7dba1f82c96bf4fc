// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu through whole headless runs: highlight, marker, quit keys.
#include "support/game_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using test::Game;

constexpr int kLabelColour = 25;
constexpr int kHighlightColour = 31;

int labelTop(int entry) { return 72 + 16 * entry; }

// Which entry's label is drawn in the highlight colour; -1 for none, -2 for several.
int highlightedEntry(const test::Shot& shot) {
    int found = -1;
    for (int entry = 0; entry < 6; ++entry) {
        if (shot.count(kHighlightColour, 112, labelTop(entry), 319, labelTop(entry) + 7) > 0)
            found = found == -1 ? entry : -2;
    }
    return found;
}

// Pixels of the marker area beside an entry that are neither black nor a
// star, leaving out the rows it shares with the highlighted entry's area.
int markerPixels(const test::Shot& shot, int entry, int highlighted) {
    int n = 0;
    for (int y = 65 + 16 * entry; y <= 85 + 16 * entry; ++y) {
        if (y >= 65 + 16 * highlighted && y <= 85 + 16 * highlighted) continue;
        for (int x = 75; x <= 100; ++x) n += shot.at(x, y) != 0 && shot.at(x, y) != 15;
    }
    return n;
}

test::Shot menuAfter(const std::string& events) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), events + "at 5 shot menu.png\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    return test::readShot(dir / "menu.png");
}

TEST(MainMenu, FirstScreenShowsTitleLabelsCreditAndMarker) {
    test::Shot shot = menuAfter("");
    EXPECT_EQ(highlightedEntry(shot), 0);
    for (int entry = 1; entry < 6; ++entry)
        EXPECT_GT(shot.count(kLabelColour, 112, labelTop(entry), 319, labelTop(entry) + 7), 0) << entry;
    EXPECT_GT(shot.count(2, 88, 184, 319, 191), 0);  // credit line, row 23 from column 11
    EXPECT_EQ(shot.count(2, 0, 184, 87, 191), 0);
    // The marker square beside entry 0 in hue 32 (full colour 32, shades 56 and 80).
    EXPECT_GT(shot.count(32, 75, 65, 100, 85), 0);
    EXPECT_GT(shot.count(80, 75, 65, 100, 85), 0);
    for (int entry = 1; entry < 6; ++entry) EXPECT_EQ(markerPixels(shot, entry, 0), 0) << entry;
}

struct MenuKeys {
    const char* name;
    const char* events;
    int entry;
};

void PrintTo(const MenuKeys& c, std::ostream* out) { *out << c.name; }

class MenuNavigation : public testing::TestWithParam<MenuKeys> {};

TEST_P(MenuNavigation, MovesTheHighlightAndTheMarker) {
    test::Shot shot = menuAfter(GetParam().events);
    const int entry = GetParam().entry;
    EXPECT_EQ(highlightedEntry(shot), entry);
    EXPECT_GT(shot.count(static_cast<uint8_t>(32 + 4 * entry), 75, 65 + 16 * entry, 100, 85 + 16 * entry), 0);
    // Nothing is left of the marker beside any other entry.
    for (int other = 0; other < 6; ++other) {
        if (other == entry) continue;
        EXPECT_EQ(markerPixels(shot, other, entry), 0) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuNavigation,
    testing::Values(MenuKeys{"UpWrapsToLast", "at 1 key Up\n", 5},
                    MenuKeys{"DownWrapsToFirst", "at 1 key End\nat 1.1 key Down\n", 0},
                    MenuKeys{"TabAndBlankAreDown", "at 1 key Tab\nat 1.1 key Space\nat 1.2 key Down\n", 3},
                    MenuKeys{"HomeAndEnd", "at 1 key Down\nat 1.1 key Down\nat 1.2 key End\nat 1.3 key Up\n", 4},
                    MenuKeys{"HomeFromAnywhere", "at 1 key Up\nat 1.1 key Up\nat 1.2 key Home\n", 0},
                    MenuKeys{"LowerCaseQuitLettersAndOthersDoNothing",
                             "at 1 key x\nat 1.1 key q\nat 1.2 key Right\nat 1.3 key F1\n", 0},
                    // Sixteen keys at once: the buffer keeps fifteen.
                    MenuKeys{"BufferDropsTheSixteenthKey", "at 1 type                 \n", 3}),
    [](const testing::TestParamInfo<MenuKeys>& param) { return std::string(param.param.name); });

class MenuQuit : public testing::TestWithParam<const char*> {};

// A quit case's name: the keys its script types, "End_then_Enter".
std::string keysOfScript(const testing::TestParamInfo<const char*>& info) {
    std::string keys;
    std::string_view script = info.param;
    for (size_t at = script.find("key "); at != std::string_view::npos; at = script.find("key ", at)) {
        at += 4;
        size_t end = script.find('\n', at);
        keys += (keys.empty() ? "" : "_then_") + std::string(script.substr(at, end - at));
    }
    return keys;
}

TEST_P(MenuQuit, EndsTheProgramAtOnce) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(),
                                    std::string(GetParam()) + "at 3 shot after.png\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(dir / "after.png"));
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuQuit,
                         testing::Values("at 1 key Esc\n", "at 1 key F10\n", "at 1 key X\n", "at 1 key Q\n",
                                         "at 1 key End\nat 1.5 key Enter\n"),
                         keysOfScript);

TEST(MainMenu, ComingBackKeepsTheEntryAndDropsKeysTypedMeanwhile) {
    // Enter on "Steuerung" and Esc to leave the box; the Down typed with them
    // is gone by the time the menu is built again.
    test::Shot shot = menuAfter("at 1 key Down\nat 2 key Enter\nat 2 key Esc\nat 2 key Down\n");
    EXPECT_EQ(highlightedEntry(shot), 1);
    EXPECT_GT(shot.count(36, 75, 81, 100, 101), 0);
}

}  // namespace
