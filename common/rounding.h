// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a real value becomes a whole number in these games.
#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
inline double roundHalfEven(double value) {
    double floorValue = std::floor(value);
    double fraction = value - floorValue;
    if (fraction > 0.5) return floorValue + 1.0;
    if (fraction < 0.5) return floorValue;
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

// A real value held to the 16-bit signed range after rounding half to even.
inline int16_t roundToInt16(double value) {
    if (!(value > -32768.5)) return INT16_MIN;  // also catches NaN
    if (value >= 32767.5) return INT16_MAX;
    return static_cast<int16_t>(roundHalfEven(value));
}
