// SPDX-License-Identifier: GPL-3.0-or-later
// The logs a run can write, one line per event:
// - the tone log (a script's `tones FILE`, a window's --tone-log): one line
//   per tone request, "TIME_MS FREQUENCY_HZ UNITS", the machine time of the
//   request in whole milliseconds (rounded down) and the duration in 1/32
//   tick, the same in both kinds of run so that they can be compared line
//   for line;
// - the frame log (--frame-log): one line per paced step, the time in
//   microseconds at which the step ended.
#pragma once

#include "host/files/output_file.h"

#include <cstdint>
#include <string>

namespace host {

class LineLog {
public:
    explicit LineLog(const char* what) : what_(what) {}
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;
    ~LineLog();

    // Opens path for writing; an empty path keeps no log. False (with the
    // reason in error) when the file cannot be written. The log takes the
    // file's place when it is closed whole (a fifo or a device gets its
    // lines directly). With lineByLine, every line is written as it comes,
    // so that a write that fails shows at once, and a fifo's reader sees
    // the lines as they happen.
    bool open(const std::string& path, bool lineByLine, std::string& error);
    void writeLine(const char* line);  // with its line feed
    // A log is kept (and has not failed): only then is a line worth making.
    bool active() const { return file_.isOpen(); }

    // The first write that failed, with the reason (empty while none has);
    // the log ends there.
    const std::string& failure() const { return failure_; }
    // The failure once, the first time it is asked for after it happened.
    bool failureToTell(std::string& failure);

    // Writes out what is still buffered and puts the log in place. False
    // when that fails (with the reason in error) or a line failed before
    // (told by failure(), not again here: error is then empty).
    bool close(std::string& error);

private:
    std::string cannotWrite(const std::string& reason) const;
    bool writeOut();

    const char* what_;
    OutputFile file_;
    bool lineByLine_ = false;
    std::string pending_;  // lines not yet written
    std::string path_;
    std::string failure_;
    bool told_ = false;
};

struct RunLogs {
    LineLog tones{"tone log"};
    LineLog frames{"frame log"};

    bool open(const std::string& toneLogPath, const std::string& frameLogPath, bool lineByLine,
              std::string& error);
    void toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits);
    void stepEnded(int64_t timeUs);
    // Closes both; false when either failed, error holds what was not told.
    bool close(std::string& error);
};

}  // namespace host
