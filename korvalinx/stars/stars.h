// SPDX-License-Identifier: GPL-3.0-or-later
// The star field behind every screen, and the frame delay that paces every
// star step.
#pragma once

#include <cstdint>

inline constexpr int kStarCount = 80;

struct StarField {
    uint16_t starOffset[kStarCount];  // frame-buffer offset, column 4*i
    int16_t starStep[kStarCount];     // bytes per step: 320 * rows
};

extern StarField stars;

void placeStars();
void randomiseStarSpeeds(int16_t range, int16_t minimum);
void stepStars(int16_t range, int16_t minimum);
void frameDelay();
