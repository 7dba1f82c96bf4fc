// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a run: a white flash that fades to black to a crackle falling
// in pitch, then a short wait with the stars.
#include "common/random.h"
#include "common/rounding.h"
#include "common/sound_time.h"
#include "platform/screen.h"
#include "play/play_loop.h"
#include "stars/stars.h"

namespace {

constexpr int kAfterEffectSteps = 200;

// A crackle tone whose pitch falls with the fading background.
int16_t crackleFrequency(int k) { return roundToInt16(60.0 * k * randomUniform() + 37.0); }

}  // namespace

void endOfRunEffect() {
    setPaletteEntryBios(0, 63, 63, 63);
    clearScreen();
    randomiseStarSpeeds(3, 1);
    for (int k = 63; k >= 0; --k) {
        playTone(crackleFrequency(k), 0.01);
        const uint8_t grey = static_cast<uint8_t>(k);
        setPaletteEntryPorts(0, grey, grey, grey);
        playTone(crackleFrequency(k), 0.005);
        stepStars(3, 1);
    }
    // A key that ends this wait is left for name entry.
    for (int i = 1; i <= kAfterEffectSteps; ++i) {
        stepStars(3, 1);
        if (keyWaiting()) break;
    }
}
