// SPDX-License-Identifier: GPL-3.0-or-later
// The green ball, drawn row by row with a black margin on each side that
// wipes out where it stood a frame ago.
#include "platform/screen.h"
#include "play/run_state.h"
#include "play/sprites.h"

namespace {

struct Stretch {
    uint8_t colour;
    uint8_t count;
};

struct BallRow {
    int8_t bodyStart;  // first body column relative to ballX
    uint8_t stretchCount;
    Stretch stretches[6];
};

constexpr int kBallTopRow = 171;
constexpr int kMarginBytes = 2;  // covers the largest move of one frame

// The green ball: body 2, highlight 10, shade 120, outline softening 192.
constexpr BallRow kBallRows[] = {
    {-14, 3, {{192, 1}, {2, 7}, {192, 1}}},
    {-16, 3, {{120, 1}, {2, 11}, {120, 1}}},
    {-17, 1, {{2, 15}}},
    {-18, 3, {{2, 5}, {10, 4}, {2, 8}}},
    {-19, 4, {{2, 4}, {10, 7}, {2, 7}, {120, 1}}},
    {-20, 6, {{192, 1}, {2, 3}, {10, 8}, {2, 7}, {120, 1}, {192, 1}}},
    {-20, 4, {{2, 4}, {10, 7}, {2, 8}, {120, 2}}},
    {-20, 4, {{2, 5}, {10, 4}, {2, 9}, {120, 3}}},
    {-20, 2, {{2, 18}, {120, 3}}},
    {-20, 2, {{2, 17}, {120, 4}}},
    {-20, 3, {{120, 1}, {2, 15}, {120, 5}}},
    {-20, 5, {{192, 1}, {120, 1}, {2, 12}, {120, 6}, {192, 1}}},
    {-19, 3, {{120, 3}, {2, 7}, {120, 9}}},
    {-18, 1, {{120, 17}}},
    {-17, 1, {{120, 15}}},
    {-16, 3, {{192, 1}, {120, 11}, {192, 1}}},
    {-14, 3, {{192, 1}, {120, 7}, {192, 1}}},
};

// Every row is centred on column ballX - 10.
constexpr bool rowsAreCentred() {
    for (const BallRow& row : kBallRows) {
        int width = 0;
        for (int s = 0; s < row.stretchCount; ++s) width += row.stretches[s].count;
        if (width != -2 * row.bodyStart - 19) return false;
    }
    return true;
}
static_assert(rowsAreCentred());

}  // namespace

void drawBall() {
    uint8_t bytes[32];
    int y = kBallTopRow;
    for (const BallRow& row : kBallRows) {
        int count = 0;
        for (int k = 0; k < kMarginBytes; ++k) bytes[count++] = 0;
        for (int s = 0; s < row.stretchCount; ++s) {
            for (int k = 0; k < row.stretches[s].count; ++k) bytes[count++] = row.stretches[s].colour;
        }
        for (int k = 0; k < kMarginBytes; ++k) bytes[count++] = 0;
        putPixelRun(320 * y + run.ballX + row.bodyStart - kMarginBytes, bytes, count);
        ++y;
    }
}
