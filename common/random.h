// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one random generator: seeded from the time of day, it
// delivers uniform numbers 0 <= r < 1.
#pragma once

#include <cstdint>

void seedRandom(double timeOfDaySeconds);
double randomUniform();
// A random whole number 0..n-1: the integer part of r*n.
int32_t randomBelow(int32_t n);
