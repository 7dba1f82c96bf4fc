// SPDX-License-Identifier: GPL-3.0-or-later
#include "stars/stars.h"

#include "common/random.h"
#include "host/host.h"
#include "platform/screen.h"

// Moves 80 stars down the frame buffer, each in its own column and by whole rows of 320 bytes.
// placeStars and randomiseStarSpeeds fill the shared arrays that stepStars advances, and every
// step ends in the paced delay.
StarField stars;

namespace {

// starStep is 16 bits wide: 102 rows per step is the most it holds.
constexpr int32_t kMostRowsPerStep = 102;

int16_t randomStarStep(int16_t range, int16_t minimum) {
    int32_t rows = int32_t{minimum} + randomBelow(range);
    if (rows > kMostRowsPerStep) rows = kMostRowsPerStep;
    return static_cast<int16_t>(320 * rows);
}

}  // namespace

void placeStars() {
    for (int i = 0; i < kStarCount; ++i) {
        stars.starOffset[i] = static_cast<uint16_t>(320 * randomBelow(200) + 4 * i);
    }
}

void randomiseStarSpeeds(int16_t range, int16_t minimum) {
    for (int i = 0; i < kStarCount; ++i) stars.starStep[i] = randomStarStep(range, minimum);
}

void stepStars(int16_t range, int16_t minimum) {
    for (int i = 0; i < kStarCount; ++i) {
        int32_t offset = stars.starOffset[i];
        // Only a pair that still holds the star's value is cleared, and below only a zero pair is
        // written, so stars pass behind other drawing.
        if (getPixelPair(offset) == 0x000F) putPixelPair(offset, 0);
        int32_t p = offset + stars.starStep[i];
        // Star 1 at 63684 with a step of 320 reaches 64004, past the last pixel, and restarts at
        // offset 4 with a new speed.
        if (p > 63999) {
            p = 4 * i;
            stars.starStep[i] = randomStarStep(range, minimum);
        }
        stars.starOffset[i] = static_cast<uint16_t>(p);
        if (getPixelPair(p) == 0) putPixelPair(p, 0x000F);
    }
    frameDelay();
}

void frameDelay() { host::pacedStep(host::kStarStepUs); }
