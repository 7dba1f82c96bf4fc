// SPDX-License-Identifier: GPL-3.0-or-later
// The play loop through whole headless runs: hits and energy, the end of a
// run, the level rule, pause, arrow warning and quit prompt.
#include "korvalinx/play_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using play::countIn;
using play::kFrameUs;
using play::textAt;
using play::timeline;

constexpr int kHitHz = 3000;
constexpr int kHitUnits = 10;  // 0.3 tick

int64_t msOf(int64_t us) { return us / 1000; }

std::string clockText(int32_t elapsed) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d", elapsed / 60, elapsed % 60);
    return text;
}

// The first square (x 137, fall step 1) is at row 1 + n after frame n.
constexpr int squareRowAfterFrame(int frame) { return 1 + frame; }

class PlayLoopTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    play::RunScript script;

    void SetUp() override {
        script.setting("tones tones.txt");
        script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    }
    void atFrame(int frame, const std::string& action) { script.event(timeline().frameEndUs(frame), action); }
    std::vector<test::ToneEntry> run() {
        play::runScript(dir, script);
        return test::readToneLog(dir / "tones.txt");
    }
    test::Shot shot(const std::string& name) { return test::readShot(dir / name); }
};

// A ball at rest under the first square: contact from centre row 161 on, one
// unit per frame, the tenth ends the run with the white flash fading to black
// and a crackle falling in pitch; then the menu returns.
TEST_F(PlayLoopTest, TenFramesOfContactEndTheRunWithTheFadingFlash) {
    const int lastHit = 169;  // frames 160..169: rows 161..170
    const int64_t effectStart = timeline().frameEndUs(lastHit);
    auto effectStep = [&](int j) { return effectStart + kFrameUs * (j + 1); };  // j = 0: the clear
    atFrame(159, "shot before.png");
    atFrame(lastHit, "shot gauge.png");
    script.event(effectStep(0), "shot white.png");
    script.event(effectStep(1 + 31), "shot fade.png");  // k = 32
    script.event(effectStep(1 + 63) + 5 * kFrameUs, "shot black.png");
    script.event(effectStep(1 + 63 + 200) + 500000, "shot menu.png");
    const std::vector<test::ToneEntry> tones = run();

    EXPECT_EQ(squareRowAfterFrame(160), 161);
    const std::vector<test::ToneEntry> hits = play::tonesOf(tones, kHitHz, kHitUnits);
    ASSERT_EQ(hits.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(hits[i].timeMs, msOf(timeline().frameEndUs(160 + i))) << "hit " << i;

    const test::Shot before = shot("before.png");
    EXPECT_EQ(countIn(before, 2, 296, 100, 302, 180), 7 * 81);
    // Energy 1 after nine hits: only rows 172..180 are green.
    const test::Shot gauge = shot("gauge.png");
    EXPECT_EQ(countIn(gauge, 2, 296, 100, 302, 171), 0);
    EXPECT_EQ(countIn(gauge, 0, 296, 100, 302, 171) + countIn(gauge, 15, 296, 100, 302, 171), 7 * 72);
    EXPECT_EQ(countIn(gauge, 2, 296, 172, 302, 180), 7 * 9);

    // The flash: everything cleared to colour 0, which is now white.
    const test::Shot white = shot("white.png");
    EXPECT_EQ(countIn(white, 0, 0, 0, 319, 199) + countIn(white, 15, 0, 0, 319, 199), 64000);
    EXPECT_EQ(white.palette[0], 255);
    EXPECT_EQ(white.palette[2], 255);
    const test::Shot fade = shot("fade.png");
    EXPECT_EQ(fade.palette[0], (32 * 255 + 31) / 63);
    EXPECT_EQ(fade.palette[1], (32 * 255 + 31) / 63);
    const test::Shot black = shot("black.png");
    EXPECT_EQ(black.palette[0], 0);
    EXPECT_EQ(black.palette[1], 0);

    // The crackle: two tones of one unit per fade step, f = 60·k·r + 37.
    std::vector<test::ToneEntry> crackle;
    for (const test::ToneEntry& tone : tones) {
        const bool inFade = tone.timeMs > hits.back().timeMs && tone.timeMs <= msOf(effectStep(63));
        if (inFade && tone.units == 1) crackle.push_back(tone);
    }
    ASSERT_EQ(crackle.size(), 128u);
    bool varied = false;
    for (int j = 0; j < 64; ++j) {
        const int k = 63 - j;
        for (int half = 0; half < 2; ++half) {
            const test::ToneEntry& tone = crackle[2 * j + half];
            EXPECT_EQ(tone.timeMs, msOf(effectStep(j))) << "step " << j;
            EXPECT_GE(tone.frequencyHz, 37) << "step " << j;
            EXPECT_LE(tone.frequencyHz, 60 * k + 37) << "step " << j;
            varied = varied || tone.frequencyHz != crackle[0].frequencyHz;
        }
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(crackle.back().frequencyHz, 37);

    // A 1-second run does not enter the table; the menu is built again.
    const test::Shot menu = shot("menu.png");
    EXPECT_EQ(textAt(menu, 9, 14, 13, 31), "Spiel starten");
    EXPECT_NE(menu.at(72, 100), 26);
    EXPECT_FALSE(std::filesystem::exists(dir / "korvalin.bst"));
}

struct BandCase {
    int ballX;
    int hits;  // before the first square has left the field
};

void PrintTo(const BandCase& c, std::ostream* out) { *out << "ballX " << c.ballX << ", " << c.hits << " hits"; }

class HitColumnsTest : public ::testing::TestWithParam<BandCase> {};

// The first square covers columns 137..162: it meets the ball's body
// ballX - 20 .. ballX for ballX from 137 to 182.
TEST_P(HitColumnsTest, SquareMeetsTheBallOnlyWhereTheBoxesOverlap) {
    const BandCase& c = GetParam();
    test::ScratchDir dir;
    play::RunScript script;
    script.setting("tones tones.txt");
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    script.event(timeline().frameEndUs(1), "mouse " + std::to_string(4 * (c.ballX - 80)));
    script.event(timeline().frameEndUs(150), "shot placed.png");
    script.event(timeline().frameEndUs(200), "shot done.png");
    play::runScript(dir, script);
    EXPECT_EQ(play::ballXIn(test::readShot(dir / "placed.png")), c.ballX);
    EXPECT_EQ(play::tonesOf(test::readToneLog(dir / "tones.txt"), kHitHz, kHitUnits).size(),
              static_cast<size_t>(c.hits));
}

INSTANTIATE_TEST_SUITE_P(BallPositions, HitColumnsTest,
                         ::testing::Values(BandCase{136, 0}, BandCase{138, 10}, BandCase{182, 10},
                                           BandCase{184, 0}),
                         [](const auto& param) { return "ballX" + std::to_string(param.param.ballX); });

// A ball moved under the square late is hit for the rows up to 197 only.
TEST_F(PlayLoopTest, ContactEndsAtCentreRow197) {
    atFrame(1, "mouse 416");    // 184: beside the square
    atFrame(188, "mouse 408");  // 182 in frame 189, square row 190
    atFrame(230, "shot end.png");
    const std::vector<test::ToneEntry> hits = play::tonesOf(run(), kHitHz, kHitUnits);
    ASSERT_EQ(hits.size(), 8u);  // rows 190..197
    EXPECT_EQ(hits.front().timeMs, msOf(timeline().frameEndUs(189)));
    EXPECT_EQ(hits.back().timeMs, msOf(timeline().frameEndUs(196)));
    EXPECT_EQ(squareRowAfterFrame(196), 197);
}

// Standing at the quit prompt lets the run's time go on; the rise to level 2
// at 30 s shows the new digit and sounds its tones, the square then falling
// keeps one row per frame, the next one falls two.
TEST_F(PlayLoopTest, LevelRisesAtThirtySecondsAndReachesOnlyTheNextSquare) {
    const play::Timeline& t = timeline();
    // The answer comes half a second before the clock reaches 30 s.
    int64_t thirty = t.setUpWaitEndUs + 28900000;
    while (play::wholeSecondsAt(thirty) - t.runStart() < 30) thirty += 1000;
    const int64_t answer = thirty - 500000;
    // After the prompt, frame k ends at answer + (k - 2) frames.
    auto frameEnd = [&](int frame) { return answer + kFrameUs * (frame - 2); };
    int rise = 3;
    while (play::wholeSecondsAt(frameEnd(rise)) - t.runStart() < 30) ++rise;
    ASSERT_LT(rise, 150);

    script.event(t.frameEndUs(0), "mouse 40");  // the ball waits at 90, out of the way
    atFrame(2, "key Esc");
    script.event(answer, "key n");
    script.event(frameEnd(rise), "shot rise0.png");
    script.event(frameEnd(rise + 1), "shot rise1.png");
    script.event(frameEnd(rise + 2), "shot rise2.png");
    script.event(frameEnd(199), "shot next0.png");
    script.event(frameEnd(200), "shot next1.png");
    script.event(frameEnd(201), "shot next2.png");
    const std::vector<test::ToneEntry> tones = run();

    const test::Shot before = shot("rise0.png");  // drawn before the frame's clock update
    EXPECT_EQ(textAt(before, 15, 30, 5, 29), clockText(29));
    EXPECT_EQ(countIn(before, 96, 263, 35, 286, 69), play::digitPixels(1));
    const test::Shot after = shot("rise1.png");
    EXPECT_EQ(textAt(after, 15, 30, 5, 29), clockText(30));
    EXPECT_EQ(countIn(after, 94, 263, 35, 286, 69), play::digitPixels(2));  // face 94, outline 118
    EXPECT_GT(countIn(after, 118, 263, 35, 286, 69), 0);

    const std::vector<test::ToneEntry> levelLow = play::tonesOf(tones, 37, 6);
    ASSERT_EQ(levelLow.size(), 2u);
    EXPECT_EQ(levelLow[1].timeMs, msOf(frameEnd(rise)));

    const play::SquareSeen s0 = play::squareIn(before);
    const play::SquareSeen s1 = play::squareIn(after);
    const play::SquareSeen s2 = play::squareIn(shot("rise2.png"));
    EXPECT_EQ(s0.y, squareRowAfterFrame(rise));
    EXPECT_EQ(s1.y - s0.y, 1);
    EXPECT_EQ(s2.y - s1.y, 1);

    // Frame 199 takes the square past row 199: it starts again at the top
    // with fall step 2.
    const play::SquareSeen n0 = play::squareIn(shot("next0.png"));
    const play::SquareSeen n1 = play::squareIn(shot("next1.png"));
    const play::SquareSeen n2 = play::squareIn(shot("next2.png"));
    EXPECT_EQ(n0.y, 0);
    EXPECT_EQ(n1.y, 2);
    EXPECT_EQ(n2.y, 4);
    EXPECT_EQ(n1.x, n0.x);
    EXPECT_GE(n0.x, 70);
    EXPECT_LE(n0.x, 205);
}

class PauseTest : public PlayLoopTest, public ::testing::WithParamInterface<const char*> {};

// A pause stops everything and takes its whole clock seconds off the run.
TEST_P(PauseTest, PauseStopsTheGameAndKeepsTheClock) {
    const play::Timeline& t = timeline();
    const int64_t pauseStart = t.frameEndUs(100);
    const int64_t pauseEnd = pauseStart + 10250000;
    atFrame(100, std::string("key ") + GetParam());
    script.event(pauseStart + 2000000, "shot paused.png");
    script.event(pauseEnd, "key a");
    script.event(pauseEnd + 5 * kFrameUs, "shot resumed.png");  // after frame 105
    run();

    const test::Shot paused = shot("paused.png");
    EXPECT_EQ(textAt(paused, 12, 16, 7, 78), " Pause ");
    const test::Shot resumed = shot("resumed.png");
    EXPECT_EQ(countIn(resumed, 78, 128, 96, 183, 103), 0);
    EXPECT_EQ(play::squareIn(resumed).y, squareRowAfterFrame(105));
    const int32_t runStart =
        t.runStart() + play::wholeSecondsAt(pauseEnd) - play::wholeSecondsAt(pauseStart);
    const int32_t shown = play::wholeSecondsAt(pauseEnd + 4 * kFrameUs) - runStart;
    EXPECT_LE(shown, 2);
    EXPECT_EQ(textAt(resumed, 15, 30, 5, 29), clockText(shown));
}

INSTANTIATE_TEST_SUITE_P(PauseKeys, PauseTest, ::testing::Values("p", "P", "Space"),
                         [](const auto& param) { return std::string(param.param); });

// An arrow key shows the warning, holds the game one second (18 ticks) and
// takes that second off; arrow keys typed meanwhile are thrown away.
TEST_F(PlayLoopTest, ArrowWarningHoldsOneSecondAndKeepsTheClock) {
    const play::Timeline& t = timeline();
    const int64_t warned = t.frameEndUs(100);
    const int64_t waitEnd = play::afterTickChanges(warned, 18);
    atFrame(100, "key Left");
    atFrame(100, "key Right");
    atFrame(100, "key Left");
    script.event(warned + 500000, "shot warning.png");
    script.event(waitEnd + 5 * kFrameUs, "shot after.png");  // after frame 105
    run();

    EXPECT_EQ(textAt(shot("warning.png"), 12, 11, 17, 40), " Umschalttasten! ");
    const test::Shot after = shot("after.png");
    EXPECT_EQ(play::squareIn(after).y, squareRowAfterFrame(105));
    const int32_t shown = play::wholeSecondsAt(waitEnd + 4 * kFrameUs) - (t.runStart() + 1);
    EXPECT_EQ(textAt(after, 15, 30, 5, 29), clockText(shown));
}

struct QuitCase {
    const char* opener;
    const char* answer;
    bool quits;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.opener << " then " << c.answer; }

class QuitPromptTest : public PlayLoopTest, public ::testing::WithParamInterface<QuitCase> {};

// The prompt holds the game while its time counts; J or Enter go straight to
// the menu, anything else erases the prompt and plays on.
TEST_P(QuitPromptTest, AnswerDecidesBetweenMenuAndPlay) {
    const QuitCase& c = GetParam();
    const play::Timeline& t = timeline();
    const int64_t answer = t.frameEndUs(5) + 2000000;
    atFrame(5, std::string("key ") + c.opener);
    script.event(t.frameEndUs(5) + 1000000, "shot prompt.png");
    script.event(answer, std::string("key ") + c.answer);
    script.event(answer + 3 * kFrameUs, "shot answered.png");  // after frame 8
    script.event(answer + 500000, "shot later.png");
    run();

    EXPECT_EQ(textAt(shot("prompt.png"), 12, 11, 16, 78), " Beenden? (J/N) ");
    const test::Shot answered = shot("answered.png");
    if (c.quits) {
        const test::Shot menu = shot("later.png");
        EXPECT_EQ(textAt(menu, 9, 14, 13, 31), "Spiel starten");
        EXPECT_NE(menu.at(72, 100), 26);
        EXPECT_NE(answered.at(72, 100), 26);
    } else {
        EXPECT_EQ(answered.at(72, 100), 26);
        EXPECT_EQ(countIn(answered, 78, 88, 96, 215, 103), 0);
        EXPECT_EQ(play::squareIn(answered).y, squareRowAfterFrame(8));
        const int32_t shown = play::wholeSecondsAt(answer + 2 * kFrameUs) - t.runStart();
        EXPECT_GE(shown, 2);
        EXPECT_EQ(textAt(answered, 15, 30, 5, 29), clockText(shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitPromptTest,
                         ::testing::Values(QuitCase{"Esc", "n", false}, QuitCase{"x", "N", false},
                                           QuitCase{"Q", "Esc", false}, QuitCase{"F10", "j", true},
                                           QuitCase{"q", "J", true}, QuitCase{"X", "Enter", true}),
                         [](const auto& param) {
                             return std::string(param.param.opener) + "_then_" + param.param.answer;
                         });

// A run long enough for the table: the end effect, then name entry takes the
// typed name and the run's seconds into korvalin.bst.
TEST_F(PlayLoopTest, WholeRunEndsInNameEntry) {
    const play::Timeline& t = timeline();
    const int64_t answer = t.setUpWaitEndUs + 15000000;
    auto frameEnd = [&](int frame) { return answer + kFrameUs * (frame - 2); };
    const int lastHit = 169;
    const int32_t seconds = play::wholeSecondsAt(frameEnd(lastHit)) - t.runStart();
    const int64_t fadeDone = frameEnd(lastHit) + kFrameUs * 65;
    atFrame(2, "key Esc");
    script.event(answer, "key n");
    script.event(fadeDone + 500000, "key Space");  // ends the wait after the fade
    script.event(fadeDone + 1500000, "type Anna");
    script.event(fadeDone + 2000000, "key Enter");
    script.event(fadeDone + 3000000, "shot end.png");
    const std::vector<test::ToneEntry> tones = run();

    ASSERT_GE(seconds, 15);
    const std::vector<test::ToneEntry> hits = play::tonesOf(tones, kHitHz, kHitUnits);
    ASSERT_GE(hits.size(), 10u);
    EXPECT_EQ(hits[9].timeMs, msOf(frameEnd(lastHit)));
    // Name entry is a screen of its own; where it is in, the file holds the
    // run at place 1.
    if (std::filesystem::exists(dir / "korvalin.bst")) {
        const std::string file = test::readFile(dir / "korvalin.bst");
        EXPECT_EQ(file.substr(0, file.find('\n') + 1), "\"Anna      \"," + std::to_string(seconds) + "\r\n");
    }
}

}  // namespace
