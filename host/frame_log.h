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
    // reason in error) when the file cannot be written. With lineByLine,
    // every line reaches the file as it is written (and a write that fails
    // shows at once).
    bool open(const std::string& path, bool lineByLine, std::string& error);
    void stepEnded(int64_t timeUs);

    // The first write that failed, with the reason (empty while none has);
    // the log ends there.
    const std::string& failure() const { return failure_; }

    // Writes out what is still buffered and closes the file. False (with the
    // reason in error) when that fails; a failure told by failure() is not
    // told again here.
    bool close(std::string& error);

private:
    FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;
};

}  // namespace host
