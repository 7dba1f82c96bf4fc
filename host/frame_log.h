// The frame log of --frame-log: one line per paced step, the time in
// microseconds at which the step ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // Opens path for writing; an empty path keeps no log. False (with the
    // reason in error) when the file cannot be written.
    bool open(const std::string& path, std::string& error);
    void stepEnded(int64_t timeUs);

private:
    FILE* file_ = nullptr;
};

}  // namespace host
