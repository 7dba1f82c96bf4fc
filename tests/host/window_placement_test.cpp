// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/sdl/window_placement.h"

namespace {

using host::ScreenArea;
using host::WindowFrame;
using host::WindowSize;

struct SizeCase {
    const char* what;
    WindowSize asked;
    ScreenArea usable;
    WindowFrame frame;
    double scale;
    WindowSize expected;
};

const ScreenArea kLargeScreen{0, 0, 3840, 2160};
const WindowFrame kFrame{30, 8, 8, 8};

const SizeCase kSizeCases[] = {
    // The default follows the display's scale: the whole multiple of
    // 320x240 nearest to 960x720 scaled, the smaller one halfway.
    {"default at 100 %", {}, kLargeScreen, {}, 1, {960, 720}},
    {"default at 125 %", {}, kLargeScreen, {}, 1.25, {1280, 960}},
    {"default at 150 %", {}, kLargeScreen, {}, 1.5, {1280, 960}},
    {"default at 175 %", {}, kLargeScreen, {}, 1.75, {1600, 1200}},
    {"default at 200 %", {}, kLargeScreen, {}, 2, {1920, 1440}},
    {"default at 300 %", {}, kLargeScreen, {}, 3, {2880, 2160}},
    // Always within the screen, frame and all.
    {"default at 200 % on a small screen", {}, {0, 0, 1600, 1200}, kFrame, 2, {1280, 960}},
    {"default at 100 % on a small screen", {}, {0, 0, 1000, 700}, kFrame, 1, {640, 480}},
    {"default on a tiny screen", {}, {0, 0, 300, 200}, {}, 2, {320, 240}},
    // A scale that makes no sense is 100 %.
    {"default at a scale below 100 %", {}, kLargeScreen, {}, 0.5, {960, 720}},
    {"default at no scale", {}, kLargeScreen, {}, 0, {960, 720}},
    {"default at a huge scale", {}, kLargeScreen, {}, 1000, {960, 720}},
    // A size the player chose stays, whatever the scale, within the screen.
    {"asked at 200 %", {800, 600}, kLargeScreen, {}, 2, {800, 600}},
    {"asked beyond the screen", {5000, 3000}, {0, 0, 1600, 1200}, kFrame, 2, {1584, 1162}},
};

TEST(WindowPlacement, DefaultSizeFollowsTheDisplayScaleWithinTheScreen) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.what);
        const WindowSize size = host::windowSizeWithin(c.asked, c.usable, c.frame, c.scale);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
}

}  // namespace
