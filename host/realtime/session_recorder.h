// --record: a real-time session written down as a headless script, line by
// line as the input reaches the machine, so that a crash or a kill keeps
// everything up to the last event. Played with --headless, the script gives
// the same screens at the same times, the same tones and the same files.
#pragma once

#include "host/pc/input_event.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host {

class SessionRecorder {
public:
    SessionRecorder() = default;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;
    ~SessionRecorder();

    // Creates the script at path and writes its settings: the time of day at
    // machine time 0 (a whole second), a mouse that answers and a stick
    // whose readings the events give. False, with the reason in error, when
    // it cannot be written.
    bool open(const std::string& path, int64_t startOfDayUs, const char* programName, std::string& error);
    bool active() const { return fd_ >= 0; }

    // One event at machine time timeUs (never earlier than the last).
    void record(int64_t timeUs, const InputEvent& input);
    void recordShot(int64_t timeUs, const std::string& file);
    void recordClose(int64_t timeUs);

    // The final shot: its name in the script (taken relative to the folder
    // the script is played in) and the file the window writes itself,
    // beside the script.
    const std::string& shotName() const { return shotName_; }
    const std::string& shotPath() const { return shotPath_; }

    // A write that failed; the recording stops there, cut back to its last
    // whole line (each line is written whole or not at all).
    const std::string& failure() const { return failure_; }

private:
    void writeLine(int64_t timeUs, const std::string& action);
    void writeText(const std::string& text);

    int fd_ = -1;
    bool cutBack_ = false;  // an ordinary file, which can be cut back
    off_t wholeBytes_ = 0;  // the length of its whole lines
    std::string path_;
    std::string shotName_;
    std::string shotPath_;
    std::string failure_;
};

// Machine time as a script writes it: seconds with the fraction to the
// microsecond and no trailing zeros ("12.34", "7").
std::string scriptSeconds(int64_t timeUs);

// The final shot's file for a recording at scriptPath: the same name with
// .png in place of a .txt ending (or added), and '_' for each blank, control
// character or byte of no UTF-8 character, so that a script can name it.
std::string finalShotPath(const std::string& scriptPath);

}  // namespace host
