// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual clock of scripted runs, driven directly through the host API.
#include "host/host.h"
#include "support/headless_fixture.h"
#include "support/tick_rule.h"

namespace {

// Starts the host on a short script and calls its waits and paced steps directly, so that virtual
// time and the tick count can be compared with exact numbers. A test calls start before anything
// else. Time then moves on through the waits and steps, not with the real clock.
class VirtualClock : public test::HeadlessFixture {
protected:
    // Empty so that the base class's SetUp does not run; the tests hand their own script to start
    // instead.
    void SetUp() override {}
    void start(const char* scriptText) { startHost(scriptText); }
    int64_t nowUs() const { return virtualTimeUs(); }
};

TEST_F(VirtualClock, TickCountFollowsTheExactRate) {
    start("start 00:00:00\nat 100 close\n");
    EXPECT_EQ(host::tickCount(), 0u);
    host::waitTickChanges(1);
    EXPECT_EQ(host::tickCount(), 1u);
    // The first microsecond at which tick 1 holds: ceil(65536e6 / 1193180).
    EXPECT_EQ(nowUs(), test::firstUsOfTick(1));
    EXPECT_EQ(nowUs(), 54926);
    host::waitTickChanges(17);
    EXPECT_EQ(host::tickCount(), 18u);
}

TEST_F(VirtualClock, StepsAddTheirPeriod) {
    start("at 100 close\n");
    host::pacedStep(host::kStarStepUs);
    host::pacedStep(host::kStarStepUs);
    EXPECT_EQ(nowUs(), 20000);
    host::pacedStep(host::kClassicPassUs);
    EXPECT_EQ(nowUs(), 40000);
}

TEST_F(VirtualClock, CountGoesOnPastMidnight) {
    start("start 23:59:59\nat 100 close\n");
    const uint32_t before = host::tickCount();
    EXPECT_EQ(before, test::ticksAtUs(test::ofDayUs(23, 59, 59)));
    EXPECT_EQ(before, 1573021u);
    for (int i = 0; i < 300; ++i) host::pacedStep(host::kStarStepUs);  // 3 s
    EXPECT_GT(host::tickCount(), before + 50);
}

TEST_F(VirtualClock, WaitForKeyJumpsToTheNextEvent) {
    start("at 2.5 key a\nat 3 shot none.png\n");
    host::waitForKey();
    EXPECT_EQ(nowUs(), 2500000);
    host::BiosKey key{};
    ASSERT_TRUE(host::takeKey(key));
    EXPECT_EQ(key.ascii, 'a');
}

TEST_F(VirtualClock, ProgramEndsAtTheWaitAfterTheLastEvent) {
    start("at 0.015 key a\n");
    host::pacedStep(host::kStarStepUs);  // 10 ms: the key is not due yet
    host::pacedStep(host::kStarStepUs);  // the key is applied during this wait
    EXPECT_TRUE(host::keyWaiting());
    EXPECT_THROW(host::pacedStep(host::kStarStepUs), host::ProgramEnd);
}

TEST_F(VirtualClock, KeyBufferHoldsFifteen) {
    start("at 0 type abcdefghijklmnopq\nat 1 close\n");
    host::BiosKey key{};
    int taken = 0;
    std::string text;
    // Of the 17 letters typed at time 0 the buffer keeps the first 15, so p and q are lost.
    while (host::takeKey(key)) {
        text.push_back(static_cast<char>(key.ascii));
        ++taken;
    }
    EXPECT_EQ(text, "abcdefghijklmno");
}

}  // namespace
