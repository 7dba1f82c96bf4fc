#include <gtest/gtest.h>

#include "host/bios_clock.h"
#include "host/host.h"
#include "host/sdl/pacing.h"

namespace {

constexpr int64_t kNoonUs = 12 * 3600 * int64_t{1000000};

TEST(SdlClock, TicksFollowTheBiosRateFromMidnight) {
    EXPECT_EQ(host::biosTickAt(0), 0u);
    // The count is floor(t * 1193182 / 65536), t in seconds: 18 ticks at 0.988657 s.
    EXPECT_EQ(host::biosTickAt(988657), 17u);
    EXPECT_EQ(host::biosTickAt(988658), 18u);
    EXPECT_EQ(host::biosTickAt(kNoonUs), static_cast<uint32_t>(43200 * host::kPitClockHz / 65536));
    // Past midnight the count goes on instead of falling back.
    constexpr int64_t kMidnightUs = 24 * 3600 * int64_t{1000000};
    EXPECT_GT(host::biosTickAt(kMidnightUs + 1000000), host::biosTickAt(kMidnightUs - 1));
    EXPECT_EQ(host::biosTickAt(kMidnightUs), 1573042u);
}

TEST(SdlClock, NextTickChangeIsTheFirstMicrosecondOfTheNewCount) {
    for (int64_t t : {int64_t{0}, int64_t{54925}, int64_t{988658}, kNoonUs + 12345, 24 * 3600 * int64_t{1000000} - 3}) {
        SCOPED_TRACE(t);
        int64_t change = host::nextTickChangeAfter(t);
        EXPECT_GT(change, t);
        EXPECT_EQ(host::biosTickAt(change), host::biosTickAt(t) + 1);
        EXPECT_EQ(host::biosTickAt(change - 1), host::biosTickAt(t));
    }
}

TEST(SdlPacing, OnTimeStepsSleepToTheBeat) {
    auto plan = host::planPacedStep(1000, 4000, 10000);
    EXPECT_EQ(plan.waitUntilUs, 11000);
    EXPECT_EQ(plan.stepEndUs, 11000);
}

TEST(SdlPacing, SlightlyLateStepsCatchUpWithoutDrift) {
    // 4 ms late: no sleep, and the next step is still due on the old beat.
    auto plan = host::planPacedStep(1000, 15000, 10000);
    EXPECT_LE(plan.waitUntilUs, 15000);
    EXPECT_EQ(plan.stepEndUs, 11000);
    // Exactly one period late still keeps the beat.
    plan = host::planPacedStep(1000, 21000, 10000);
    EXPECT_EQ(plan.stepEndUs, 11000);
}

TEST(SdlPacing, FarBehindStartsTheScheduleAgain) {
    // After a stall no burst of immediate steps follows: the schedule starts from now.
    auto plan = host::planPacedStep(1000, 500000, 10000);
    EXPECT_EQ(plan.waitUntilUs, 500000);
    EXPECT_EQ(plan.stepEndUs, 500000);
    int immediate = 0;
    int64_t end = 1000;
    int64_t now = 31000;  // two periods late
    for (int step = 0; step < 10; ++step) {
        plan = host::planPacedStep(end, now, 10000);
        if (plan.waitUntilUs <= now) ++immediate;
        else now = plan.waitUntilUs;
        end = plan.stepEndUs;
    }
    EXPECT_LE(immediate, 2);
    EXPECT_EQ(end, now);
}

TEST(SdlPacing, LongRunKeepsTheAverageRate) {
    // Steps that take 3 ms of work each on top of a 10 ms period: the steps
    // still end every 10 ms.
    int64_t end = 0;
    int64_t now = 0;
    for (int step = 0; step < 1000; ++step) {
        now += 3000;
        auto plan = host::planPacedStep(end, now, 10000);
        now = std::max(now, plan.waitUntilUs);
        end = plan.stepEndUs;
    }
    EXPECT_EQ(end, 1000 * int64_t{10000});
}

}  // namespace
