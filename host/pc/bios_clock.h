// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS tick count as both back ends derive it from the time of day.
#pragma once

#include <cstdint>

namespace host {

// The BIOS tick count at a time given in microseconds since midnight of the
// start day (past midnight it goes on counting): floor(t * 1193180 / 65536e6),
// exact for every time from 0 on at which the count fits 32 bits (some 7.4
// years).
uint32_t biosTickAt(int64_t sinceMidnightUs);

// The first microsecond after sinceMidnightUs at which the tick count has
// changed.
int64_t nextTickChangeAfter(int64_t sinceMidnightUs);

}  // namespace host
