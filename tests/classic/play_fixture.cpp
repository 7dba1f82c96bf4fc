// SPDX-License-Identifier: GPL-3.0-or-later
#include "play_fixture.h"

#include "classic/ega_screen.h"
#include "host/pc/bios_clock.h"
#include "host/host.h"
#include "host/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace classic_test {

namespace fs = std::filesystem;

namespace {

// runProgram is given a main without arguments, so runCycle hands cycleMain its first screen and
// its record through these two variables. visited is set only while the program runs.
classic::ClassicScreen firstScreen = classic::ClassicScreen::Intro;
std::vector<classic::ClassicScreen>* visited = nullptr;

void cycleMain() {
    classic::ClassicScreen next = firstScreen;
    if (next == classic::ClassicScreen::TopTen) classic::setEgaMode();
    for (;;) {
        // Recorded before it runs, so a screen in which the script gives out is still in the list.
        visited->push_back(next);
        switch (next) {
        case classic::ClassicScreen::Intro: return;
        case classic::ClassicScreen::Run: next = classic::playRun(); break;
        case classic::ClassicScreen::TopTen: next = classic::runTopTen(); break;
        }
    }
}

constexpr int64_t kNoonUs = 12 * 3600 * int64_t{1000000};

}  // namespace

CycleResult runCycle(classic::ClassicScreen first, const fs::path& dir, const std::string& script) {
    CycleResult result;
    test::writeFile(dir / "script.txt", script);
    fs::path previous = fs::current_path();
    fs::current_path(dir);

    // Text buffered so far must go to the real standard error before descriptor 2 is turned to the
    // file.
    std::fflush(stderr);
    int savedError = dup(2);
    int errorFile = open(".stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errorFile, 2);
    close(errorFile);

    firstScreen = first;
    visited = &result.screens;
    char program[] = "korvalinx-classic";
    char option[] = "--headless";
    char scriptName[] = "script.txt";
    char* argv[] = {program, option, scriptName, nullptr};
    result.exitStatus = host::runProgram(3, argv, {"korvalinx-classic", "Korva Linx Classic", "", nullptr, 0}, cycleMain);
    visited = nullptr;

    // The game's last output must reach the file before descriptor 2 is given back.
    std::fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    // These names are relative, so this must come before the old directory is restored. Both files
    // are removed because a test lists the directory to see what the game left.
    result.errorOutput = test::readFile(".stderr.txt");
    fs::remove(".stderr.txt");
    fs::remove("script.txt");
    fs::current_path(previous);
    return result;
}

int64_t tickChangeAfterUs(int64_t virtualUs, int count) {
    int64_t ofDayUs = kNoonUs + virtualUs;
    // Each change is the starting point for the next; a count of 0 gives virtualUs back unchanged.
    for (int i = 0; i < count; ++i) ofDayUs = host::nextTickChangeAfter(ofDayUs);
    return ofDayUs - kNoonUs;
}

int32_t wholeSecondsOfDayAt(int64_t virtualUs) {
    return static_cast<int32_t>(std::floor(host::biosTickAt(kNoonUs + virtualUs) * host::kSecondsPerTick));
}

int64_t clockReachesUs(int32_t seconds) {
    // Looks only at the clock's own ticks, so the result may be later than the moment the second
    // itself changes. For seconds of 0 or less it is the loop start.
    int64_t dueUs = loopStartUs();
    while (runSecondsAt(dueUs) < seconds) dueUs = tickChangeAfterUs(dueUs, 18);
    return dueUs;
}

std::vector<test::ToneEntry> tonesAfterStart(const fs::path& toneLog) {
    std::vector<test::ToneEntry> tones;
    for (const test::ToneEntry& tone : test::readToneLog(toneLog)) {
        if (tone.timeMs > 0) tones.push_back(tone);
    }
    return tones;
}

bool cellShows(const test::Shot& shot, int row, int column, uint8_t colour, bool inked) {
    int ink = 0;
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) {
            uint8_t pixel = shot.at(x, y);
            if (pixel != 0 && pixel != colour) return false;
            // Without the test for colour 0, every background pixel would count as ink when colour
            // is 0.
            ink += pixel == colour && colour != 0;
        }
    }
    return inked == (ink > 0);
}

void expectText(const test::Shot& shot, int row, int column, uint8_t colour, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // One byte is one cell, so text must not hold characters of more than one byte.
        int cellColumn = column + static_cast<int>(i);
        EXPECT_TRUE(cellShows(shot, row, cellColumn, colour, text[i] != ' '))
            << "row " << row << " column " << cellColumn << " should show '" << text[i] << "' in colour "
            << int{colour};
    }
}

}  // namespace classic_test
