// SPDX-License-Identifier: GPL-3.0-or-later
// The limit per client on a clock of the test's own: a minute's share at
// once, then one more each 60/N seconds, each client on its own.
#include "server/rate_limiter.h"

#include <gtest/gtest.h>

namespace {

TEST(RateLimiter, AMinutesShareThenOneAtATime) {
    int64_t nowUs = 0;
    server::RateLimiter limiter(6, [&] { return nowUs; });
    int retry = 0;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.allow("a", retry)) << i;
    EXPECT_FALSE(limiter.allow("a", retry));
    EXPECT_EQ(retry, 10);
    EXPECT_TRUE(limiter.allow("b", retry)) << "another client has its own";
    nowUs += 9000000;
    EXPECT_FALSE(limiter.allow("a", retry));
    EXPECT_EQ(retry, 1);
    nowUs += 1000000;
    EXPECT_TRUE(limiter.allow("a", retry));
    EXPECT_FALSE(limiter.allow("a", retry));
}

TEST(RateLimiter, ZeroIsNoLimit) {
    server::RateLimiter limiter(0, [] { return int64_t{0}; });
    int retry = 0;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("a", retry));
}

TEST(RateLimiter, ManyClientsHoldBoundedMemoryAndTheFullBucketsAreForgotten) {
    int64_t nowUs = 0;
    server::RateLimiter limiter(2, [&] { return nowUs; }, 3);
    int retry = 0;
    EXPECT_TRUE(limiter.allow("a", retry));
    EXPECT_TRUE(limiter.allow("b", retry));
    EXPECT_TRUE(limiter.allow("c", retry));
    EXPECT_FALSE(limiter.allow("d", retry)) << "no room while every bucket is in use";
    nowUs += 60000000;  // all full again
    EXPECT_TRUE(limiter.allow("d", retry));
}

}  // namespace
