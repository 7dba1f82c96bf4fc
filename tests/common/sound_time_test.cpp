// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/rounding.h"
#include "common/sound_time.h"
#include "host/host.h"
#include "support/headless_fixture.h"

namespace {

// Checks rounding, the length of tones in units, and waiting and the time of day against the
// host's tick count. The first three tests only compare values; the last two need the fixture's
// running host.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        double rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {-2.6, -3}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

TEST(Rounding, SixteenBitValuesAreHeldAtTheEnds) {
    EXPECT_EQ(roundToInt16(32767.4), 32767);
    EXPECT_EQ(roundToInt16(1e9), 32767);
    EXPECT_EQ(roundToInt16(-1e9), -32768);
    // The tie goes to the even -32768, which is still in range.
    EXPECT_EQ(roundToInt16(-32768.5), -32768);
}

TEST(ToneUnits, DurationsInThirtySecondsOfATick) {
    const struct {
        double ticks;
        uint32_t units;
    } cases[] = {{0.3, 10}, {0.2, 6}, {0.1, 3}, {0.01, 1}, {0.005, 1}, {0.0, 1}, {1.0, 32}, {3.0 / 64, 2}};
    // 0.3 ticks are 9.6 units, rounded to 10; 0.01 ticks are 0.32, which would round to 0 but is
    // raised to the minimum of 1.
    for (const auto& c : cases) EXPECT_EQ(toneUnits(c.ticks), c.units) << c.ticks;
}

class SoundAndTime : public test::HeadlessFixture {
protected:
    void SetUp() override { startHost("start 00:00:00\nat 1000 close\n"); }
};

TEST_F(SoundAndTime, WaitSecondsCountsTickChanges) {
    const struct {
        double seconds;
        uint32_t ticks;
    } cases[] = {{1.0, 18}, {0.3, 5}, {0.03, 1}, {0.0, 0}};
    for (const auto& c : cases) {
        const uint32_t before = host::tickCount();
        waitSeconds(c.seconds);
        EXPECT_EQ(host::tickCount() - before, c.ticks) << c.seconds;
    }
}

TEST_F(SoundAndTime, TimeOfDayAdvancesInWholeTicks) {
    waitSeconds(1.0);  // tick 18
    // 18 ticks at about 18.2065 a second, hence a little less than the second asked for.
    EXPECT_NEAR(timeOfDay(), 0.98865887796, 1e-9);
}

}  // namespace
