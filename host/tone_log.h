// The tone log: one line per tone request, "TIME_MS FREQUENCY_HZ UNITS", the
// machine time of the request in whole milliseconds (rounded down) and the
// duration in 1/32 tick. A scripted run writes it for its `tones` setting, a
// window run for --tone-log, in the same form, so that the two can be
// compared line for line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class ToneLog {
public:
    ToneLog() = default;
    ToneLog(const ToneLog&) = delete;
    ToneLog& operator=(const ToneLog&) = delete;
    ~ToneLog();

    // Opens path for writing; an empty path keeps no log. False (with the
    // reason in error) when the file cannot be written. With lineByLine,
    // every line reaches the file as it is written: the log of a running
    // program can be read, and a killed one leaves every line but none cut.
    bool open(const std::string& path, bool lineByLine, std::string& error);
    void toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits);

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
