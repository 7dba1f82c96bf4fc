// SPDX-License-Identifier: GPL-3.0-or-later
// A limit of requests per minute for each client: a bucket of that many
// tokens per key, filled again at that rate; a request takes one. Buckets
// that are full again are forgotten, so that the memory held stays bounded
// whatever the number of clients.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::function<int64_t()>;  // microseconds, never falling back

    // perMinute 0: no limit.
    explicit RateLimiter(int perMinute, Clock clock = steadyMicroseconds, size_t maxKeys = 100000);

    // True when key may make a request now (and takes its token); otherwise
    // retryAfterSeconds says when it may.
    bool allow(const std::string& key, int& retryAfterSeconds);

    static int64_t steadyMicroseconds();

private:
    // A bucket holds time: a minute of it when full, and each request
    // takes a minute's share (60 s / perMinute), so that counting stays exact.
    struct Bucket {
        int64_t creditUs;
        int64_t atUs;
    };
    void forgetFullBuckets(int64_t nowUs);

    int perMinute_;
    Clock clock_;
    size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
