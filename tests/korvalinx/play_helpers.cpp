// SPDX-License-Identifier: GPL-3.0-or-later
#include "korvalinx/play_helpers.h"

#include "host/pc/bios_clock.h"
#include "host/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace play {

namespace {

// Script times count from the start of the run, while the host clock functions take microseconds
// into the day, so this is added before a call to them and taken off their result again.
constexpr int64_t kStartOfDayUs = int64_t{12} * 3600 * 1000000;  // the scripts' default start

// Measures the frame timing instead of assuming it: starts one run, logs when each step ends and
// looks for the set-up's pause. When no such gap is found the test is marked failed and a zero
// Timeline is returned, so callers still get a value.
Timeline probeTimeline() {
    test::ScratchDir dir;
    RunScript script;
    script.event(static_cast<int64_t>(kStartKeySeconds * 1e6), "key Enter");
    script.event(static_cast<int64_t>((kStartKeySeconds + 2.0) * 1e6), "shot probe.png");
    test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), script.text(),
                                               {"--frame-log", "frames.txt"});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    // The set-up's one-second wait is the only long gap between steps; the
    // first step after it ends frame 1.
    int64_t previous = -1;
    for (const std::string& line : test::readLines(dir / "frames.txt")) {
        const int64_t time = std::stoll(line);
        // With steps logged at 520000 and then 1530000, the gap of 1010000 exceeds half a second,
        // so the wait ended one frame earlier, at 1520000, and frameEndUs(1) gives back 1530000.
        // The -1 start keeps the first line from counting as a gap.
        if (previous >= 0 && time - previous > 500000) return Timeline{time - kFrameUs};
        previous = time;
    }
    ADD_FAILURE() << "no run started in the probe";
    return Timeline{0};
}

}  // namespace

int32_t Timeline::runStart() const { return wholeSecondsAt(setUpWaitEndUs); }

const Timeline& timeline() {
    // The probe runs on the first call only, inside whichever test makes it; later callers share
    // that result, even a failed one.
    static const Timeline probed = probeTimeline();
    return probed;
}

uint32_t tickAt(int64_t us) { return host::biosTickAt(kStartOfDayUs + us); }

// Derived from the tick count, so the second changes only when a tick does.
int32_t wholeSecondsAt(int64_t us) { return static_cast<int32_t>(std::floor(tickAt(us) * host::kSecondsPerTick)); }

int64_t afterTickChanges(int64_t us, int changes) {
    int64_t ofDayUs = kStartOfDayUs + us;
    // Each search starts at the change just found. The first change may come after only part of a
    // tick, so 18 changes can take less than 18 full ticks.
    for (int i = 0; i < changes; ++i) ofDayUs = host::nextTickChangeAfter(ofDayUs);
    return ofDayUs - kStartOfDayUs;
}

std::string at(int64_t us) {
    char text[48];
    // The zero padding matters: 1010000 must become "at 1.010000", not "at 1.10000". us must not
    // be negative.
    std::snprintf(text, sizeof text, "at %lld.%06lld", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000));
    return text;
}

RunScript& RunScript::setting(const std::string& line) {
    settings.push_back(line);
    return *this;
}

RunScript& RunScript::event(int64_t us, const std::string& action) {
    events.push_back(at(us) + " " + action);
    return *this;
}

std::string RunScript::text() const {
    std::ostringstream out;
    // Settings come first whenever they were added; events keep the order of the calls and are not
    // sorted by time.
    for (const std::string& line : settings) out << line << "\n";
    for (const std::string& line : events) out << line << "\n";
    return out.str();
}

void runScript(const test::ScratchDir& dir, const RunScript& script) {
    test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), script.text());
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput << "\n" << script.text();
}

int ballXIn(const test::Shot& shot) {
    // Row 179 of the ball: 2 x18 then 120 x3 from ballX - 20.
    for (int x = 66; x + 20 < 240; ++x) {
        bool match = true;
        for (int k = 0; k < 21 && match; ++k) match = shot.at(x + k, 179) == (k < 18 ? 2 : 120);
        if (match) return x + 20;
    }
    return -1;
}

SquareSeen squareIn(const test::Shot& shot) {
    SquareSeen seen;
    int top = 200, bottom = -1, left = 320;
    for (int y = 0; y < 200; ++y) {
        for (int x = 70; x <= 232; ++x) {
            const uint8_t c = shot.at(x, y);
            if (c < 32 || c > 103) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
        }
    }
    // bottom is still -1 when no pixel matched, and the defaults say "not found".
    if (bottom < 0) return seen;
    seen.found = true;
    seen.x = left;
    // The square reaches 10 rows either side of its centre and may be cut off by a screen edge, so
    // the edge that is surely visible is used. At centre 0 rows 0..10 show, and 10 - 10 gives 0;
    // at centre 197 the top is 187, and 187 + 10 gives 197.
    seen.y = top > 0 ? top + 10 : bottom - 10;
    // The bottom row is drawn in the full colour from x + 1.
    seen.hue = shot.at(left + 5, bottom);
    return seen;
}

std::string textAt(const test::Shot& shot, int row, int column, int length, uint8_t colour, int cellHeight) {
    std::string text;
    for (int k = 0; k < length; ++k) {
        const int left = 8 * (column + k);
        const int top = cellHeight * row;
        char found = '?';
        // The lowest code that fits wins. A '?' in the result is either a real question mark or an
        // unreadable cell.
        for (int code = 32; code < 127 && found == '?'; ++code) {
            bool match = true;
            for (int py = 0; py < cellHeight && match; ++py) {
                for (int px = 0; px < 8 && match; ++px) {
                    const uint8_t pixel = shot.at(left + px, top + py);
                    // Stars may stand in the cell's background.
                    match = test::glyphPixel(cellHeight, static_cast<uint8_t>(code), px, py)
                                ? pixel == colour
                                : (pixel == 0 || pixel == 15);
                }
            }
            if (match) found = static_cast<char>(code);
        }
        text.push_back(found);
    }
    return text;
}

int countIn(const test::Shot& shot, uint8_t colour, int x0, int y0, int x1, int y1) {
    return shot.count(colour, x0, y0, x1, y1);
}

int digitPixels(int digit) {
    // Pixels per segment of a 20x30 digit: a, b, c, d, e, f, g.
    constexpr int kSegmentPixels[7] = {48, 38, 35, 48, 35, 38, 44};
    constexpr const char* kLit[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                      "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    int pixels = 0;
    // Segment letters index the table from 'a': digit 1 lights b and c, 38 + 35 = 73 pixels. digit
    // must be 0..9, as nothing checks it.
    for (const char* s = kLit[digit]; *s != '\0'; ++s) pixels += kSegmentPixels[*s - 'a'];
    return pixels;
}

std::vector<test::ToneEntry> tonesOf(const std::vector<test::ToneEntry>& tones, int frequencyHz, int units) {
    std::vector<test::ToneEntry> chosen;
    for (const test::ToneEntry& tone : tones) {
        // Both values must match, which separates sounds sharing a pitch, such as the six-unit 37
        // Hz level tone and a one-unit crackle tone at 37 Hz.
        if (tone.frequencyHz == frequencyHz && tone.units == units) chosen.push_back(tone);
    }
    return chosen;
}

}  // namespace play
