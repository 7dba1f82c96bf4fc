// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/pc/bios_clock.h"
#include "host/host.h"
#include "host/realtime/machine_clock.h"
#include "support/tick_rule.h"

namespace {

constexpr int64_t kNoonUs = 12 * 3600 * int64_t{1000000};

TEST(BiosClock, TicksFollowTheBiosRateFromMidnight) {
    EXPECT_EQ(host::biosTickAt(0), 0u);
    // 18 ticks come at 0.988659 s, a microsecond later than at the PC timer's
    // 1193182 Hz; noon is tick 786520, not 786521.
    EXPECT_EQ(test::firstUsOfTick(18), 988659);
    EXPECT_EQ(host::biosTickAt(988658), 17u);
    EXPECT_EQ(host::biosTickAt(988659), 18u);
    EXPECT_EQ(host::biosTickAt(kNoonUs), 786520u);
    EXPECT_EQ(host::biosTickAt(kNoonUs), test::ticksAtUs(kNoonUs));
    EXPECT_DOUBLE_EQ(host::biosTickAt(kNoonUs) * host::kSecondsPerTick, 43199.99892723646);
    // Past midnight the count goes on instead of falling back.
    constexpr int64_t kMidnightUs = 24 * 3600 * int64_t{1000000};
    EXPECT_GT(host::biosTickAt(kMidnightUs + 1000000), host::biosTickAt(kMidnightUs - 1));
    EXPECT_EQ(host::biosTickAt(kMidnightUs), 1573040u);
}

TEST(BiosClock, NextTickChangeIsTheFirstMicrosecondOfTheNewCount) {
    for (int64_t t : {int64_t{0}, int64_t{54925}, int64_t{988658}, kNoonUs + 12345, 24 * 3600 * int64_t{1000000} - 3}) {
        SCOPED_TRACE(t);
        int64_t change = host::nextTickChangeAfter(t);
        EXPECT_GT(change, t);
        EXPECT_EQ(host::biosTickAt(change), host::biosTickAt(t) + 1);
        EXPECT_EQ(host::biosTickAt(change - 1), host::biosTickAt(t));
    }
}

// ---- The machine clock of real-time runs ----------------------------------

TEST(MachineClock, OnTimeWaitsAreDueOnTheBeat) {
    host::MachineClock clock(5000);
    clock.beginWait(10000, 8000);
    EXPECT_EQ(clock.wallDueUs(10000), 15000);
    clock.endWait(10000);
    EXPECT_EQ(clock.nowUs(), 10000);
}

TEST(MachineClock, LateWaitsCatchUpWithoutChangingMachineTime) {
    // Up to a period behind, the next waits are simply due sooner: the wall
    // clock keeps the old beat. Machine time goes on in exact periods
    // whatever the work between the waits takes.
    struct Case {
        const char* what;
        int64_t workUs[2];  // alternately, before each wait
    };
    for (const Case& c : {Case{"on time", {3000, 3000}}, Case{"every other step late", {14000, 4000}},
                          Case{"late by a whole period now and then", {19000, 500}}}) {
        SCOPED_TRACE(c.what);
        host::MachineClock clock(0);
        int64_t wall = 0;
        for (int step = 1; step <= 100; ++step) {
            wall += c.workUs[step % 2];
            const int64_t target = clock.nowUs() + 10000;
            clock.beginWait(target, wall);
            wall = std::max(wall, clock.wallDueUs(target));
            clock.endWait(target);
            EXPECT_EQ(clock.nowUs(), step * int64_t{10000});
        }
        EXPECT_EQ(clock.wallDueUs(clock.nowUs()), 1000000);
    }
}

TEST(MachineClock, FarBehindTakesTheWallClockAsTheNewBeat) {
    // After a stall of half a second no burst of immediate steps follows.
    host::MachineClock clock(0);
    clock.beginWait(10000, 500000);
    EXPECT_EQ(clock.wallDueUs(10000), 500000);
    clock.endWait(10000);
    clock.beginWait(20000, 500100);
    EXPECT_EQ(clock.wallDueUs(20000), 510000);
    EXPECT_EQ(clock.nowUs(), 10000);
}

TEST(MachineClock, StandingStillIsNoMachineTime) {
    host::MachineClock clock(0);
    clock.endWait(30000);
    clock.standStill(35000);
    EXPECT_TRUE(clock.standingStill());
    EXPECT_EQ(clock.machineTimeAt(4000000), 35000);
    clock.goOn(4035000);
    EXPECT_FALSE(clock.standingStill());
    // Four seconds away: everything is due four seconds later.
    EXPECT_EQ(clock.wallDueUs(40000), 4040000);
    EXPECT_EQ(clock.machineTimeAt(4040000), 40000);
}

}  // namespace
