// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/random.h"

#include <cstring>

namespace {
// xorshift64*: small, fast and good enough for an arcade game.
uint64_t state = 0x9E3779B97F4A7C15ull;
}

void seedRandom(double timeOfDaySeconds) {
    uint64_t bits = 0;
    std::memcpy(&bits, &timeOfDaySeconds, sizeof bits);
    // Spread the seed so that neighbouring times give unrelated sequences.
    uint64_t z = bits + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    state = z != 0 ? z : 0x9E3779B97F4A7C15ull;
}

double randomUniform() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    uint64_t value = state * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(value >> 11) * (1.0 / 9007199254740992.0);
}

int32_t randomBelow(int32_t n) {
    return static_cast<int32_t>(randomUniform() * n);
}
