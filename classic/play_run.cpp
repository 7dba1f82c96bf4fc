// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/play_run.h"

#include "classic/classic_clock.h"
#include "classic/ega_screen.h"
#include "common/keystroke.h"
#include "common/random.h"
#include "common/rounding.h"
#include "common/sound_time.h"
#include "host/host.h"

#include <cmath>
#include <cstdlib>

namespace classic {

// Plays one run, from setting up the screen to choosing the screen that follows. playRun prepares
// the state, repeats playPass until it reports an ending, and hands that to finishRun. Each pass
// first takes a due clock tick, then moves the player and the drop, tests for a hit and reads a
// key. A circle is erased by drawing it in colour 0 at its old place, so this must come before its
// position or colour changes. The clock reports the end of time through timedOut.
ClassicRun run;

namespace {

constexpr int16_t kPlayerLeftLimit = 85;    // moves left only while above this
constexpr int16_t kPlayerRightLimit = 235;  // moves right only while below this
constexpr int16_t kPlayerStep = 2;
constexpr int16_t kRespawnBelowY = 210;
constexpr int16_t kGridOffsetBeforeRun = 200;  // below the screen: nothing to erase
constexpr int16_t kHighestLevel = 9;
constexpr int16_t kSecondsPerLevel = 30;

bool timedOut = false;

void drawPlayer(int16_t colour) { circle(run.playerX, kPlayerY, kPlayerRadius, colour); }
void drawDrop(int16_t colour) { circle(run.dropX, run.dropY, kDropRadius, colour); }

void respawnDrop() {
    run.dropX = static_cast<int16_t>(85 + randomBelow(150));
    run.dropColour = static_cast<int16_t>(1 + randomBelow(15));
    run.dropY = -10;
    // Taken from the level at this moment: a level gained during a fall speeds up the next drop,
    // not the current one.
    run.dropStep = static_cast<int16_t>(run.level + randomBelow(3) + 1);
}

// True at 30, 60 and so on up to 240, the eight steps from level 1 to 9.
bool isLevelStepSecond(int16_t seconds) {
    return seconds >= kSecondsPerLevel && seconds <= 8 * kSecondsPerLevel && seconds % kSecondsPerLevel == 0;
}

void setClockShown(int16_t seconds) {
    run.secondsShown = seconds;
    run.minutesShown = 0;
    // Each later test that holds overwrites the one before: 200 seconds pass through 1:140 and
    // 2:80 to 3:20.
    if (seconds > 59) { run.minutesShown = 1; run.secondsShown = static_cast<int16_t>(seconds - 60); }
    if (seconds > 119) { run.minutesShown = 2; run.secondsShown = static_cast<int16_t>(seconds - 120); }
    if (seconds > 179) { run.minutesShown = 3; run.secondsShown = static_cast<int16_t>(seconds - 180); }
    if (seconds > 239) { run.minutesShown = 4; run.secondsShown = static_cast<int16_t>(seconds - 240); }
}

void crashSound() {
    // The random part's factor shrinks from 1500 to 0, so the sound settles at 38.
    for (int i = 50; i >= 0; --i) playTone(roundToInt16(38.0 + 30.0 * i * randomUniform()), 0.2);
}

void timeOutSignal() {
    playTone(500, 4);
    waitSeconds(0.3);
    playTone(1000, 8);
}

bool isPauseKey(const Keystroke& key) {
    return key.isChar(keycode::kBlank) || key.isChar('p') || key.isChar('P');
}

}  // namespace

int16_t readMouseX() {
    // Without a driver the request is skipped and the position stays 0.
    if (!host::mouseDriverPresent()) return 0;
    // Halved to turn mouse units into screen pixels, as playerX is held.
    return roundToInt16(host::mouseHorizontal() / 2.0);
}

int16_t stepPlayer(int16_t playerX, int16_t mouseX) {
    // The limits are tested before the step, so from the even start of 160 the player can reach 84
    // and 236. The second test sees the first one's result: at 162 with the mouse at 161 the
    // player goes to 160 and back, and so stands still.
    if (playerX > mouseX && playerX > kPlayerLeftLimit) playerX = static_cast<int16_t>(playerX - kPlayerStep);
    if (playerX < mouseX && playerX < kPlayerRightLimit) playerX = static_cast<int16_t>(playerX + kPlayerStep);
    return playerX;
}

// A box test, not one of the circles' outlines: dropY 161 to 189 and at most 23 pixels to either
// side.
bool dropHitsPlayer(int16_t dropX, int16_t dropY, int16_t playerX) {
    return dropY > 160 && dropY < 190 && std::abs(dropX - playerX) < 24;
}

int16_t levelForSeconds(int16_t elapsedSeconds) {
    if (elapsedSeconds < 0) return 1;
    // 95 seconds give 1 + 3 = 4; from 240 on the level stays at 9.
    int level = 1 + elapsedSeconds / kSecondsPerLevel;
    return static_cast<int16_t>(level > kHighestLevel ? kHighestLevel : level);
}

void clockTick() {
    // Read from the time of day rather than counted, so ticks merged into one mark lose no time.
    int16_t elapsed = roundToInt16(std::floor(timeOfDay()) - run.runStartSecond);
    // A pause can carry the time past 4:30 unseen; the run then ends at once
    // with the time-out's score and clock.
    if (elapsed >= kTimeOutSeconds) {
        elapsed = kTimeOutSeconds;
        timedOut = true;
    }
    run.elapsedSeconds = elapsed;
    setClockShown(elapsed);
    showClock(run.minutesShown, run.secondsShown);
    // In normal play the level is behind the time only at a step second; after
    // a pause that spanned steps it catches up in one go.
    int16_t due = levelForSeconds(elapsed);
    if (isLevelStepSecond(elapsed) || run.level < due) {
        run.level = due;
        showLevel();
    }
}

void startRun() {
    seedRandom(timeOfDay());
    prepareClock();
    timedOut = false;
    // Clears the screen, so it has to precede all drawing.
    setEgaMode();
    run.dropStep = 2;
    run.dropColour = 2;
    run.dropX = 160;
    run.playerX = 160;
    run.dropY = 0;
    run.elapsedSeconds = 0;
    run.secondsShown = 0;
    run.minutesShown = 0;
    gridOffset = kGridOffsetBeforeRun;
    drawGrid();
    drawPlayer(kPlayerColour);
    drawDrop(run.dropColour);
    scatterStars();
    // Needed by showLevel below and by the first respawnDrop.
    run.level = 1;
    setGraphicsTextColour(7);
    drawPanelLabels();
    setGraphicsTextColour(15);
    showLevel();
    writeGraphicsText(15, 34, "0:00");
    waitSeconds(1.0);
    drawGrid();
    // Taken after the one-second wait, which therefore does not count as playing time.
    run.runStartSecond = std::floor(timeOfDay());
    enableClock();
}

RunEnding playPass() {
    if (clockTickDue()) {
        clockTick();
        // Leaves before anything moves, so a hit cannot replace the time-out in the same pass.
        if (timedOut) return RunEnding::TimeOut;
    }
    drawPlayer(0);
    run.playerX = stepPlayer(run.playerX, readMouseX());
    drawPlayer(kPlayerColour);
    drawGrid();
    drawDrop(0);
    run.dropY = static_cast<int16_t>(run.dropY + run.dropStep);
    // Between erasing and drawing, so the old circle is gone before its position and colour are
    // replaced.
    if (run.dropY > kRespawnBelowY) respawnDrop();
    drawDrop(run.dropColour);
    if (dropHitsPlayer(run.dropX, run.dropY, run.playerX)) return RunEnding::Hit;

    Keystroke key = pollKeystroke();
    if (isPauseKey(key)) {
        // Any key ends the pause and does nothing else, Esc included.
        waitKeystroke();
    } else if (key.isChar(keycode::kEsc)) {
        return RunEnding::Esc;
    }
    // Speeds are in pixels per pass, so the pace of the passes sets the speed of the game.
    host::pacedStep(host::kClassicPassUs);
    return RunEnding::None;
}

ClassicScreen finishRun(RunEnding ending) {
    disableClock();
    switch (ending) {
    case RunEnding::Hit:
        // The drop is drawn after the player and may have cut into it; this puts the player on
        // top.
        drawPlayer(kPlayerColour);
        crashSound();
        return ClassicScreen::TopTen;
    case RunEnding::TimeOut:
        drawPlayer(kPlayerColour);
        timeOutSignal();
        return ClassicScreen::TopTen;
    // Esc goes past the top ten. None does not get here, as playRun loops while it lasts.
    case RunEnding::Esc:
    case RunEnding::None:
        break;
    }
    return ClassicScreen::Intro;
}

ClassicScreen playRun() {
    startRun();
    RunEnding ending = RunEnding::None;
    while (ending == RunEnding::None) ending = playPass();
    return finishRun(ending);
}

}  // namespace classic
