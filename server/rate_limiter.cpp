#include "server/rate_limiter.h"

#include <cmath>

namespace server {

RateLimiter::RateLimiter(int perMinute, Clock clock, size_t maxKeys)
    : perMinute_(perMinute), clock_(std::move(clock)), maxKeys_(maxKeys) {}

int64_t RateLimiter::steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RateLimiter::forgetFullBuckets(int64_t nowUs) {
    const double perUs = perMinute_ / 60e6;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (it->second.tokens + static_cast<double>(nowUs - it->second.atUs) * perUs >= perMinute_) {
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
    const double perUs = perMinute_ / 60e6;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) forgetFullBuckets(nowUs);
        // Every bucket busy: the newest client waits as if its own were empty.
        if (buckets_.size() >= maxKeys_) {
            retryAfterSeconds = 60;
            return false;
        }
        found = buckets_.emplace(key, Bucket{static_cast<double>(perMinute_), nowUs}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = std::min<double>(perMinute_, bucket.tokens + static_cast<double>(nowUs - bucket.atUs) * perUs);
    bucket.atUs = nowUs;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    retryAfterSeconds = static_cast<int>(std::ceil((1 - bucket.tokens) / perUs / 1e6));
    if (retryAfterSeconds < 1) retryAfterSeconds = 1;
    return false;
}

}  // namespace server
