// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic_clock.h"
#include "classic/ega_screen.h"
#include "classic/play_run.h"
#include "common/random.h"
#include "common/rounding.h"
#include "host/pc/machine.h"
#include "play_fixture.h"
#include "screens_fake_backend.h"
#include "support/table_files.h"
#include "support/tick_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using classic::ClassicScreen;
using classic_test::runCycle;

const std::vector<ClassicScreen> kRunOnly{ClassicScreen::Run};
const std::vector<ClassicScreen> kRunThenList{ClassicScreen::Run, ClassicScreen::TopTen, ClassicScreen::Intro};
const std::vector<ClassicScreen> kRunThenIntro{ClassicScreen::Run, ClassicScreen::Intro};

std::vector<test::ToneEntry> tonesOfUnits(const std::vector<test::ToneEntry>& tones, int units) {
    std::vector<test::ToneEntry> chosen;
    for (const test::ToneEntry& tone : tones) {
        if (tone.units == units) chosen.push_back(tone);
    }
    return chosen;
}

TEST(ClassicPlay, FirstCircleFallsOntoRestingPlayerAndCrashes) {
    test::ScratchDir dir;
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           "tones tones.txt\n"
                           "at 5 key Enter\n"
                           "at 6 key x\n");
    EXPECT_EQ(result.exitStatus, 0) << "standard error: " << result.errorOutput;
    EXPECT_EQ(result.screens, kRunThenList);
    // Green, straight down two pixels a pass, onto the player who never moved.
    EXPECT_EQ(classic::run.playerX, 160);
    EXPECT_EQ(classic::run.dropX, 160);
    EXPECT_EQ(classic::run.dropY, 162);
    EXPECT_EQ(classic::run.dropColour, 2);

    // The 81st pass is the hit: 80 passes of 20 ms after the loop starts.
    const int64_t hitMs = (classic_test::loopStartUs() + 80 * 20000) / 1000;
    auto crash = classic_test::tonesAfterStart(dir / "tones.txt");
    ASSERT_EQ(crash.size(), 51u);
    int distinct = 0;
    for (size_t k = 0; k < crash.size(); ++k) {
        int i = 50 - static_cast<int>(k);  // the sweep falls from 38 + 30*50 Hz to 38 Hz
        EXPECT_EQ(crash[k].timeMs, hitMs);
        EXPECT_EQ(crash[k].units, 6);
        EXPECT_GE(crash[k].frequencyHz, 38);
        EXPECT_LE(crash[k].frequencyHz, 38 + 30 * i);
        distinct += k > 0 && crash[k].frequencyHz != crash[k - 1].frequencyHz;
    }
    EXPECT_EQ(crash.back().frequencyHz, 38);
    EXPECT_GT(distinct, 25) << "the crash is noise, not one pitch";

    // The exact sweep: the run's generator, seeded at 12:00:00, after the 1280
    // numbers of the background dots, gives 38 + 30 i r to the nearest Hz.
    const int64_t noonTicks = int64_t{12 * 3600} * host::kTickClockHz / host::kClockCyclesPerTick;
    seedRandom(static_cast<double>(noonTicks) * host::kSecondsPerTick);
    for (int k = 0; k < 1280; ++k) randomUniform();
    for (size_t k = 0; k < crash.size(); ++k) {
        const int i = 50 - static_cast<int>(k);
        EXPECT_EQ(crash[k].frequencyHz, roundHalfEven(38.0 + 30.0 * i * randomUniform())) << "tone " << k;
    }
}

struct SideCase {
    int mouse;
    int playerX;
    bool hits;
};

std::string sideName(const SideCase& c) {
    return "Mouse" + std::to_string(c.mouse) + (c.hits ? "Hits" : "Misses");
}
void PrintTo(const SideCase& c, std::ostream* out) { *out << sideName(c); }

class ClassicHitSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(ClassicHitSides, FirstCircleHitsOnlyWithinTwentyThreePixels) {
    const SideCase& side = GetParam();
    test::ScratchDir dir;
    // By 3 s the first circle has fallen past the player's row, not yet
    // below the screen.
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           "tones tones.txt\n"
                           "at 0 mouse " + std::to_string(side.mouse) + "\n"
                           "at 3 key Enter\n");
    EXPECT_EQ(classic::run.playerX, side.playerX);
    auto tones = classic_test::tonesAfterStart(dir / "tones.txt");
    if (side.hits) {
        EXPECT_EQ(result.screens, (std::vector<ClassicScreen>{ClassicScreen::Run, ClassicScreen::TopTen}));
        EXPECT_EQ(classic::run.dropY, 162);
        EXPECT_EQ(tones.size(), 51u);
    } else {
        EXPECT_EQ(result.screens, kRunOnly);
        EXPECT_GT(classic::run.dropY, 190);
        EXPECT_LE(classic::run.dropY, 210);
        EXPECT_TRUE(tones.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, ClassicHitSides,
                         ::testing::Values(SideCase{364, 182, true}, SideCase{368, 184, false},
                                           SideCase{276, 138, true}, SideCase{272, 136, false},
                                           // Half of 367 is 184 (to even): 24 pixels off.
                                           SideCase{367, 184, false}),
                         [](const ::testing::TestParamInfo<SideCase>& param) { return sideName(param.param); });

TEST(ClassicPlay, HitWindowEdges) {
    struct Case {
        int16_t dropX, dropY, playerX;
        bool hits;
    };
    const Case cases[] = {
        {160, 160, 160, false}, {160, 161, 160, true}, {160, 189, 160, true}, {160, 190, 160, false},
        {183, 170, 160, true},  {184, 170, 160, false}, {137, 170, 160, true}, {136, 170, 160, false},
        {107, 175, 84, true},   {108, 175, 84, false},  {213, 175, 236, true}, {212, 175, 236, false},
        {160, -10, 160, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classic::dropHitsPlayer(c.dropX, c.dropY, c.playerX), c.hits)
            << "drop (" << c.dropX << ", " << c.dropY << "), player " << c.playerX;
    }
}

TEST(ClassicPlay, PlayerStepsTowardsTheMouseWithinLimits) {
    struct Case {
        int16_t playerX, mouseX, after;
    };
    const Case cases[] = {
        {160, 160, 160}, {160, 0, 158},   {160, 320, 162}, {160, 161, 162},
        {160, 159, 160},  // left, then right again in the same pass
        {86, 0, 84},     {84, 0, 84},     {84, 83, 84},    {234, 320, 236}, {236, 320, 236},
        {236, 237, 236}, {84, 320, 86},   {236, 0, 234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classic::stepPlayer(c.playerX, c.mouseX), c.after)
            << "player " << c.playerX << ", mouse " << c.mouseX;
    }
}

TEST(ClassicPlay, MousePositionIsHalvedToEven) {
    struct Case {
        bool present;
        int16_t position, halved;
    };
    const Case cases[] = {{true, 0, 0},   {true, 3, 2},     {true, 5, 2},     {true, 7, 4},
                          {true, 320, 160}, {true, 639, 320}, {false, 320, 0}, {false, 639, 0}};
    for (const Case& c : cases) {
        host::machine().mousePresent = c.present;
        host::machine().mouseX = c.position;
        EXPECT_EQ(classic::readMouseX(), c.halved) << "position " << c.position;
    }
    host::resetMachine();
}

// One pass in which the falling circle leaves the bottom: its three random
// numbers in the order x, colour, step, the step from the level of that pass,
// and the new circle drawn at y -10, where only its lowest rows show.
TEST(ClassicPlay, RespawnTakesItsRandomNumbersInOrderAndTheCurrentLevel) {
    test::ScreensFakeBackend backend;
    classic::setEgaMode();
    classic::prepareClock();
    int seen[3][16] = {};  // how often each x - 85 (tens), colour and step - level came up
    int16_t lowestX = 999, highestX = -999;
    for (int16_t level : {int16_t{1}, int16_t{4}, int16_t{9}}) {
        for (int k = 0; k < 700; ++k) {
            const double seed = 1000.0 + 700 * level + k;
            seedRandom(seed);
            const double rx = randomUniform(), rc = randomUniform(), rs = randomUniform();
            seedRandom(seed);
            classic::run.level = level;
            classic::run.playerX = 160;
            classic::run.dropX = 120;
            classic::run.dropStep = 2;
            classic::run.dropY = 209;  // 211 after this pass: beyond 210
            classic::gridOffset = 0;
            ASSERT_EQ(classic::playPass(), classic::RunEnding::None);
            const int16_t x = classic::run.dropX;
            EXPECT_EQ(x, 85 + static_cast<int>(150 * rx));
            EXPECT_EQ(classic::run.dropColour, 1 + static_cast<int>(15 * rc));
            EXPECT_EQ(classic::run.dropStep, level + static_cast<int>(3 * rs) + 1);
            EXPECT_EQ(classic::run.dropY, -10);
            lowestX = std::min(lowestX, x);
            highestX = std::max(highestX, x);
            seen[0][(x - 85) / 10]++;
            seen[1][classic::run.dropColour]++;
            seen[2][classic::run.dropStep - level]++;
            // Radii 15 x 12 around y -10: the outline's bottom point is on row 2.
            EXPECT_EQ(classic::pixelAt(x, 2), classic::run.dropColour);
        }
    }
    EXPECT_EQ(lowestX, 85);
    EXPECT_EQ(highestX, 234);
    for (int tens = 0; tens < 15; ++tens) EXPECT_GT(seen[0][tens], 0) << "x " << 85 + 10 * tens;
    for (int colour = 1; colour <= 15; ++colour) EXPECT_GT(seen[1][colour], 0) << "colour " << colour;
    for (int extra = 1; extra <= 3; ++extra) EXPECT_GT(seen[2][extra], 0) << "step level + " << extra;
    EXPECT_EQ(seen[1][0] + seen[2][0] + seen[2][4], 0);
}

struct LimitCase {
    const char* name;
    const char* settings;
    int playerX;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class ClassicPlayerLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ClassicPlayerLimits, PlayerSlidesToTheLimitAndStays) {
    test::ScratchDir dir;
    auto result = runCycle(ClassicScreen::Run, dir.path(), std::string(GetParam().settings) + "at 2.4 key a\n");
    EXPECT_EQ(result.screens, kRunOnly);
    EXPECT_EQ(classic::run.playerX, GetParam().playerX);
}

INSTANTIATE_TEST_SUITE_P(Limits, ClassicPlayerLimits,
                         ::testing::Values(LimitCase{"NoDriverReadsZero", "mouse no\n", 84},
                                           LimitCase{"MouseAtZero", "at 0 mouse 0\n", 84},
                                           LimitCase{"MouseAt639", "at 0 mouse 639\n", 236}),
                         [](const ::testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

TEST(ClassicPlay, EscEndsTheRunWithoutTouchingTheList) {
    // Not in the program's own format, so any rewrite would show.
    const std::string list = "Eva\r\n300\r\nOtto , \"x\"\r\n  12.0 ,";
    for (bool withFile : {true, false}) {
        test::ScratchDir dir;
        if (withFile) test::writeFile(dir / "korva.bst", list);
        auto result = runCycle(ClassicScreen::Run, dir.path(),
                               "tones tones.txt\n"
                               "at 1.5 key Esc\n"
                               "at 3 key x\n");
        EXPECT_EQ(result.screens, kRunThenIntro);
        EXPECT_TRUE(classic_test::tonesAfterStart(dir / "tones.txt").empty());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (withFile) {
            EXPECT_EQ(names, (std::vector<std::string>{"korva.bst", "tones.txt"}));
            EXPECT_EQ(test::readFile(dir / "korva.bst"), list);
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"tones.txt"}));
        }
    }
}

struct PauseCase {
    const char* resumeAt;
    const char* resumeKey;
    const char* endAt;
    int level;
};

std::string pauseName(const PauseCase& c) {
    std::string name = std::string("ResumedAt") + c.resumeAt + "By" + c.resumeKey;
    for (char& ch : name)
        if (ch == '.') ch = '_';
    return name;
}
void PrintTo(const PauseCase& c, std::ostream* out) { *out << pauseName(c); }

class ClassicPause : public ::testing::TestWithParam<PauseCase> {};

// The player waits at the left limit, out of the first circle's way.
TEST_P(ClassicPause, LevelFollowsTheTimeAfterAPause) {
    const PauseCase& pause = GetParam();
    test::ScratchDir dir;
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           std::string("tones tones.txt\n") +
                               "at 0 mouse 0\n"
                               "at 1.2 key p\n"
                               "at " + pause.resumeAt + " key " + pause.resumeKey + "\n"
                               "at " + pause.endAt + " key a\n");
    EXPECT_EQ(result.screens, kRunOnly) << "the run goes on; Esc only ends the pause";
    EXPECT_EQ(classic::run.level, pause.level);
    double resumeAt = std::stod(pause.resumeAt);
    EXPECT_GE(classic::run.elapsedSeconds, resumeAt - 2);
    EXPECT_LE(classic::run.elapsedSeconds, std::stod(pause.endAt));
    EXPECT_EQ(classic::run.minutesShown * 60 + classic::run.secondsShown, classic::run.elapsedSeconds);
    EXPECT_LT(classic::run.secondsShown, 60);
    // One level beep for the new level, however many steps it took.
    int beeps = 0;
    for (const test::ToneEntry& tone : test::readToneLog(dir / "tones.txt")) {
        beeps += tone.timeMs >= resumeAt * 1000 && tone.frequencyHz == 500 && tone.units == 6;
    }
    EXPECT_EQ(beeps, pause.level > 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, ClassicPause,
    ::testing::Values(PauseCase{"10", "x", "10.5", 1},
                      // Resumed just before 0:30: the step comes at its own tick.
                      PauseCase{"29.9", "P", "31.7", 2},
                      // Paused across one step or two: the level catches up at once.
                      PauseCase{"40", "x", "40.5", 2}, PauseCase{"75", "Esc", "75.5", 3},
                      PauseCase{"250", "Space", "250.5", 9}),
    [](const ::testing::TestParamInfo<PauseCase>& param) { return pauseName(param.param); });

TEST(ClassicPlay, TimeOutAtFourThirty) {
    test::ScratchDir dir;
    // Resumed at 4:29 the clock runs on to 4:30 by itself: the first pass
    // (every 20 ms from the key) at or after the clock's tick that counts
    // 270 seconds sees it.
    constexpr int64_t kResumeUs = 269500000;
    ASSERT_EQ(classic_test::runSecondsAt(kResumeUs), 269);
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           "tones tones.txt\n"
                           "at 0 mouse 0\n"
                           "at 1.2 key p\n"
                           "at 269.5 key x\n"
                           "at 275 type Ute\n"
                           "at 275 key Enter\n"
                           "at 276 key x\n");
    EXPECT_EQ(result.screens, kRunThenList);
    EXPECT_EQ(classic::run.elapsedSeconds, 270);
    EXPECT_EQ(classic::run.minutesShown, 4);
    EXPECT_EQ(classic::run.secondsShown, 30);
    EXPECT_EQ(classic::run.level, 9);
    auto tones = classic_test::tonesAfterStart(dir / "tones.txt");
    const int64_t passes = (classic_test::clockReachesUs(270) - kResumeUs + 19999) / 20000;
    const int64_t timeOutUs = kResumeUs + passes * 20000;
    const test::ToneEntry low{timeOutUs / 1000, 500, 128};
    const test::ToneEntry high{classic_test::tickChangeAfterUs(timeOutUs, 5) / 1000, 1000, 256};
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(tones[tones.size() - 2], low);
    EXPECT_EQ(tones.back(), high);
    EXPECT_LT(tonesOfUnits(tones, 6).size(), 51u) << "no crash";
    std::string expected = "Ute\r\n 270 \r\n";
    for (int i = 0; i < 9; ++i) expected += "...\r\n 0 \r\n";
    EXPECT_EQ(test::readFile(dir / "korva.bst"), expected);
}

TEST(ClassicPlay, PauseBeyondTimeOutEndsTheRunAtOnce) {
    test::ScratchDir dir;
    // The name is typed during the time-out signal and counts; the key after
    // Enter is thrown away before the last wait, which the shot shows.
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           "tones tones.txt\n"
                           "at 0 mouse 0\n"
                           "at 1.2 key p\n"
                           "at 300 key x\n"
                           "at 300.1 type Ute\n"
                           "at 300.1 key Enter\n"
                           "at 300.1 key q\n"
                           "at 301 shot final.png\n"
                           "at 302 key x\n");
    EXPECT_EQ(result.screens, kRunThenList);
    EXPECT_EQ(classic::run.elapsedSeconds, 270);
    EXPECT_EQ(classic::run.minutesShown, 4);
    EXPECT_EQ(classic::run.secondsShown, 30);
    EXPECT_EQ(classic::run.level, 9);
    auto tones = classic_test::tonesAfterStart(dir / "tones.txt");
    // The pass after the pause ends is the first to look at the clock.
    const int64_t timeOutUs = 300000000 + 20000;
    const test::ToneEntry low{timeOutUs / 1000, 500, 128};
    const test::ToneEntry high{classic_test::tickChangeAfterUs(timeOutUs, 5) / 1000, 1000, 256};
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(tones[tones.size() - 2], low);
    EXPECT_EQ(tones.back(), high);
    std::string expected = "Ute\r\n 270 \r\n";
    for (int i = 0; i < 9; ++i) expected += "...\r\n 0 \r\n";
    EXPECT_EQ(test::readFile(dir / "korva.bst"), expected);
    EXPECT_TRUE(std::filesystem::exists(dir / "final.png"));
}

TEST(ClassicPlay, LevelForSeconds) {
    const int16_t cases[][2] = {{0, 1},   {29, 1},  {30, 2},  {59, 2},  {60, 3},  {119, 4},
                                {210, 8}, {239, 8}, {240, 9}, {269, 9}, {270, 9}, {32767, 9}};
    for (const auto& c : cases) EXPECT_EQ(classic::levelForSeconds(c[0]), c[1]) << c[0] << " s";
}

}  // namespace

namespace {

TEST(ClassicPlay, ScreenShowsTheCirclesAndTheClockOfTheRun) {
    test::ScratchDir dir;
    // The first shot falls between pass 27 (dropY 54) and the next, 20 ms
    // apart from the loop start on; the one at 3 s follows two clock ticks,
    // the player at the left limit.
    const int64_t earlyUs = classic_test::loopStartUs() + 26 * 20000 + 10000;
    auto result = runCycle(ClassicScreen::Run, dir.path(),
                           "at " + std::to_string(static_cast<double>(earlyUs) / 1e6) + " shot early.png\n"
                           "at 1.6 mouse 0\n"
                           "at 3 shot later.png\n"
                           "at 3.1 key a\n");
    EXPECT_EQ(result.screens, kRunOnly);

    test::Shot early = test::readShot(dir / "early.png");
    ASSERT_EQ(early.width, 320);
    // Green circle of radii 15 x 12 around (160, 54), and nowhere else.
    EXPECT_GT(early.count(2, 145, 42, 175, 66), 40);
    EXPECT_EQ(early.count(2, 0, 0, 319, 199), early.count(2, 145, 42, 175, 66));
    // Yellow circle of radii 10 x 8 around (160, 180).
    EXPECT_GT(early.count(14, 150, 172, 170, 188), 30);
    EXPECT_EQ(early.count(14, 0, 0, 319, 199), early.count(14, 150, 172, 170, 188));
    // The grid is drawn after the player: the line at x 160 crosses the circle.
    EXPECT_EQ(early.at(160, 172), 8);
    EXPECT_EQ(early.at(160, 188), 8);
    classic_test::expectText(early, 15, 34, 15, "0:00");
    // The labels come after the dots and repaint their cells whole.
    classic_test::expectText(early, 3, 34, 7, "Level");
    classic_test::expectText(early, 13, 34, 7, "Zeit");

    test::Shot later = test::readShot(dir / "later.png");
    EXPECT_GT(later.count(14, 74, 172, 94, 188), 30);
    EXPECT_EQ(later.count(14, 0, 0, 319, 199), later.count(14, 74, 172, 94, 188));
    classic_test::expectText(later, 15, 33, 15, " 0:02");
}

// The score the rules give a run whose Enter comes at enterUs of a script
// that starts at midnight, a run the first circle ends 1.6 s into the loop,
// after one clock tick: the intro takes the key at the end of its wait of
// one tick (the first tick change at or after enterUs), the run's set-up
// waits 18 tick changes, and the clock ticks 18 ticks after the loop start.
// Worked out from the clock's rule alone, in exact integers.
int32_t scoreByTheRules(int64_t enterUs) {
    uint64_t taken = test::ticksAtUs(enterUs);
    if (test::firstUsOfTick(taken) != enterUs) ++taken;
    const uint64_t loopStart = taken + 18;
    const uint64_t firstClockTick = loopStart + 18;
    auto wholeSeconds = [](uint64_t tick) {
        return static_cast<int64_t>(static_cast<test::WideTickProduct>(tick) * 65536 / test::kTickRuleClockHz);
    };
    return static_cast<int32_t>(wholeSeconds(firstClockTick) - wholeSeconds(loopStart));
}

// The same run scores what the rules give at every time a script allows,
// up to the end of its range: a first run at the start leads to the list,
// whose wait lasts until the run under test is due.
TEST(ClassicPlay, RunScoresWhatTheRulesGiveAtEveryTimeOfTheClock) {
    std::vector<int64_t> enterUs;
    for (const int64_t seconds : {int64_t{1004}, int64_t{16777304}, int64_t{33554436}, int64_t{50000004},
                                  int64_t{67108868}, int64_t{99999004}})
        enterUs.push_back(seconds * 1000000);
    // A second of starts near the end, in steps of 1/16 s.
    for (int k = 0; k < 16; ++k) enterUs.push_back(int64_t{99998500} * 1000000 + k * 62500);
    // At a tick change itself, and a microsecond on either side of one.
    const int64_t change = test::firstUsOfTick(test::ticksAtUs(int64_t{99990000} * 1000000));
    for (const int64_t us : {change - 1, change, change + 1}) enterUs.push_back(us);
    std::set<int32_t> scores;
    for (const int64_t us : enterUs) {
        test::ScratchDir dir;
        auto at = [](int64_t timeUs) {
            char text[32];
            std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(timeUs / 1000000),
                          static_cast<long long>(timeUs % 1000000));
            return std::string(text);
        };
        const auto result = test::runHeadless(test::Game::Classic, dir.path(),
                                              "start 00:00:00\nat 0.5 key Enter\nat 10 key Enter\nat " +
                                                  at(us - 1000000) + " key x\nat " + at(us) + " key Enter\nat " +
                                                  at(us + 300000000) + " type A\nat " + at(us + 300500000) +
                                                  " key Enter\nat " + at(us + 300700000) + " key x\n");
        ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
        std::vector<test::TableEntry> list;
        std::string problem;
        ASSERT_TRUE(test::readClassicTable(test::readFile(dir / "korva.bst"), list, problem)) << problem;
        EXPECT_EQ(list[0].name, "A") << at(us);
        EXPECT_EQ(list[0].seconds, scoreByTheRules(us)) << "a run with Enter at " << at(us) << " s";
        scores.insert(scoreByTheRules(us));
    }
    EXPECT_EQ(scores, (std::set<int32_t>{0, 1})) << "the starts give both scores the rules allow";
}

}  // namespace
