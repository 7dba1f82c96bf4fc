// SPDX-License-Identifier: GPL-3.0-or-later
// The files a run writes for its user (shots, cell dumps, logs): an
// ordinary file is written to a temporary file beside it and renamed into
// place only when whole, so that a full disk or a killed program never
// leaves a cut file in place of an older one; a fifo or a device (a pipe to
// another program, /dev/null) is written directly, and never blocks the
// window: a fifo that nobody reads is an error at once, and one whose reader
// stops reading fails the output instead of stopping the game. A run without
// a window waits for its fifos' readers instead, as a script may rely on.
// While a memory folder that takes the outputs is in use
// (memory_folder.h), every output goes into it and none to disk.
#pragma once

#include "host/files/folder_file.h"

#include <string>

namespace host {

// Whether writing to a fifo may wait for its reader (a headless run) or
// never (a window, the default).
void letOutputsWaitForReaders(bool wait);

// Writes bytes as the whole content of path. False with the reason in error.
bool writeOutputFile(const std::string& path, const std::string& bytes, std::string& error);

// An output written piece by piece, in place at its end.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output not finished is removed: the old file stays.
    ~OutputFile();

    // Starts the output at path. False with the reason in error.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return fd_ >= 0 || inMemory_; }
    // Writes bytes whole; false with the reason in error when that fails
    // (nothing more is written then, and the old file stays).
    bool write(const std::string& bytes, std::string& error);
    // Flushes the output and puts it in place. False with the reason in
    // error.
    bool finish(std::string& error);

private:
    void abandon();

    int fd_ = -1;
    bool direct_ = false;
    bool inMemory_ = false;   // kept by the memory folder once finished
    std::string memoryPath_;
    std::string memoryBytes_;
    FolderFile place_;       // where an ordinary file goes
    std::string temporary_;  // its name in that folder until it is finished
};

// Whether path names a fifo or a device, which is written directly.
bool isDirectOutput(const std::string& path);

// For an output that is written in place (a recording, which must keep its
// lines when the program is killed): path opened for writing without
// waiting for a reader, an ordinary file emptied or created. -1 with the
// reason in error.
int openInPlace(const std::string& path, std::string& error);
// Writes bytes whole to fd, waiting a moment at most for a fifo's reader.
// False with the reason in error.
bool writeWhole(int fd, const std::string& bytes, std::string& error);

}  // namespace host
