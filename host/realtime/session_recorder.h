// SPDX-License-Identifier: GPL-3.0-or-later
// --record: a real-time session written down as a headless script, line by
// line as the input reaches the machine, so that a crash or a kill keeps
// everything up to the last event. It names the program and its version,
// carries the files the session started with, and ends, when the session
// does, with the digest of every byte before that line. Played with
// --headless, even in an empty folder, the script gives the same screens at
// the same times, the same tones and the same files.
//
// Platform-neutral: the window writes it to a file, a page may keep it in
// memory.
#pragma once

#include "host/pc/input_event.h"
#include "host/recording/carried_files.h"
#include "host/recording/sha256.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class SessionRecorder {
public:
    SessionRecorder() = default;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;
    ~SessionRecorder();

    // What the start of a recording says.
    struct Start {
        const char* programName = "";
        const char* recordedIn = "its window";  // "the page"
        int64_t startOfDayUs = 0;             // a whole second
        ProgramFiles files;                   // read from the current folder now
    };

    // Creates the script at path and writes its settings: the program and
    // version, the time of day at machine time 0, a mouse that answers, a
    // stick whose readings the events give, and the files the session
    // starts with. False, with the reason in error, when it cannot be
    // written. notes gets what could not be carried (for standard error).
    bool open(const std::string& path, const Start& start, std::vector<std::string>& notes, std::string& error);
    // The same, kept in memory (recorded()). path, where given, is the name
    // the keeper will give the recording: its comments name it, and its
    // final shot goes beside it (shotPath), as for a recording on disk;
    // without one it is "session.txt" and no final picture is written.
    void openInMemory(const Start& start, const std::string& path, std::vector<std::string>& notes);
    bool active() const { return (fd_ >= 0 || inMemory_) && !ended_; }
    const std::string& recorded() const { return memory_; }

    // One event at machine time timeUs (never earlier than the last).
    void record(int64_t timeUs, const InputEvent& input);
    void recordShot(int64_t timeUs, const std::string& file);
    void recordClose(int64_t timeUs);
    // The last line: the digest of all written before it. Nothing follows.
    void recordEnd();
    // A recording kept in memory as a whole one of a session closed at
    // timeUs: the lines so far, then the final shot, the close and the end
    // line (the recording itself goes on). Once ended, the recording as it is.
    std::string closedAt(int64_t timeUs) const;

    // The final shot: its name in the script (taken relative to the folder
    // the script is played in) and the file the window writes itself,
    // beside the script.
    const std::string& shotName() const { return shotName_; }
    const std::string& shotPath() const { return shotPath_; }

    // A write that failed; the recording stops there, cut back to its last
    // whole line (each line is written whole or not at all).
    const std::string& failure() const { return failure_; }

private:
    // The lines of the start, written whole.
    std::string startText(const std::string& shownName, const Start& start, std::vector<std::string>& notes) const;
    // Takes path as the recording's name, with its final shot beside it;
    // returns the name its comments show.
    std::string nameFor(const std::string& path);
    static std::string eventLine(int64_t timeUs, const std::string& action);
    void writeLine(int64_t timeUs, const std::string& action);
    void writeText(const std::string& text);

    int fd_ = -1;
    bool inMemory_ = false;
    std::string memory_;
    bool ended_ = false;
    Sha256 digest_;  // of every byte written so far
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
