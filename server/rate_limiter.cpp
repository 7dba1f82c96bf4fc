// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/rate_limiter.h"

#include <algorithm>

namespace server {

namespace {

// Limits how often each key may make a request by storing time instead of tokens. allow() adds the
// time since the key's last call to its credit, up to one minute, and takes a share of that minute
// when enough is there. One mutex guards the bucket map, and its holder calls forgetFullBuckets()
// when a new key finds the map full.
constexpr int64_t kMinuteUs = 60000000;

}  // namespace

RateLimiter::RateLimiter(int perMinute, Clock clock, size_t maxKeys)
    : perMinute_(perMinute), clock_(std::move(clock)), maxKeys_(maxKeys) {}

int64_t RateLimiter::steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RateLimiter::forgetFullBuckets(int64_t nowUs) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        // A bucket full by now equals the one a new key gets, so erasing it changes no later
        // answer.
        if (it->second.creditUs + (nowUs - it->second.atUs) >= kMinuteUs) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RateLimiter::allow(const std::string& key, int& retryAfterSeconds) {
    retryAfterSeconds = 0;
    if (perMinute_ <= 0) return true;
    const int64_t nowUs = clock_();
    const int64_t costUs = kMinuteUs / perMinute_;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) forgetFullBuckets(nowUs);
        // Every bucket busy: the newest client waits as if its own were empty.
        if (buckets_.size() >= maxKeys_) {
            retryAfterSeconds = 60;
            return false;
        }
        found = buckets_.emplace(key, Bucket{kMinuteUs, nowUs}).first;
    }
    Bucket& bucket = found->second;
    bucket.creditUs = std::min(kMinuteUs, bucket.creditUs + (nowUs - bucket.atUs));
    bucket.atUs = nowUs;
    if (bucket.creditUs >= costUs) {
        bucket.creditUs -= costUs;
        return true;
    }
    // Rounded up, so that the client does not come back too early: 7 per minute cost 8571428 µs,
    // and an empty bucket gives 9 s.
    retryAfterSeconds = static_cast<int>((costUs - bucket.creditUs + 999999) / 1000000);
    return false;
}

}  // namespace server
