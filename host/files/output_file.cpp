// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files/output_file.h"

#include "host/files/memory_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// How long a write waits for a fifo's reader to take what it holds before
// the output fails: a game waits no longer than this for its user's reader.
constexpr int kReaderPatienceMs = 200;

bool waitForReaders = false;

// Writes bytes whole to fd, which may be non-blocking; errno on failure.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            int got = poll(&ready, 1, kReaderPatienceMs);
            if (got > 0) continue;
            if (got == 0) errno = EAGAIN;
            return false;
        }
        if (written == 0) errno = ENOSPC;
        return false;
    }
    return true;
}

std::string reasonFor(int errorNumber) {
    if (errorNumber == ENXIO) return "no program reads the fifo";
    if (errorNumber == EAGAIN || errorNumber == EWOULDBLOCK) return "the program reading it does not keep up";
    return std::strerror(errorNumber);
}

// A fifo or a device opened for writing; without waiting for a reader
// unless a headless run may wait.
int openDirect(const std::string& path) {
    return openat(AT_FDCWD, path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (waitForReaders ? 0 : O_NONBLOCK));
}

}  // namespace

void letOutputsWaitForReaders(bool wait) { waitForReaders = wait; }

namespace {

// The memory folder that takes the outputs instead of the disk, or null.
MemoryFolder* outputFolder() {
    MemoryFolder* folder = memoryFolderInUse();
    return folder != nullptr && folder->takesOutputs() ? folder : nullptr;
}

}  // namespace

bool isDirectOutput(const std::string& path) {
    if (outputFolder() != nullptr) return false;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

int openInPlace(const std::string& path, std::string& error) {
    const int fd = isDirectOutput(path) ? openDirect(path)
                                        : openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) error = reasonFor(errno);
    return fd;
}

bool writeWhole(int fd, const std::string& bytes, std::string& error) {
    if (writeAll(fd, bytes)) return true;
    error = reasonFor(errno);
    return false;
}

bool writeOutputFile(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFile file;
    return file.open(path, error) && file.write(bytes, error) && file.finish(error);
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::abandon() {
    inMemory_ = false;
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    if (!direct_) unlinkat(place_.folder(), temporary_.c_str(), 0);
}

bool OutputFile::open(const std::string& path, std::string& error) {
    abandon();
    if (outputFolder() != nullptr) {
        inMemory_ = true;
        memoryPath_ = path;
        memoryBytes_.clear();
        return true;
    }
    direct_ = isDirectOutput(path);
    if (direct_) {
        fd_ = openDirect(path);
        if (fd_ < 0) error = reasonFor(errno);
        return fd_ >= 0;
    }
    if (!place_.locate(path, error, true)) return false;
    struct stat old {};
    const bool exists = place_.look(old);
    if (exists && S_ISDIR(old.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    fd_ = createTemporaryBeside(place_, temporary_, error);
    // The new file keeps the permissions of the one it replaces.
    if (fd_ >= 0 && exists) fchmod(fd_, old.st_mode & 07777);
    return fd_ >= 0;
}

bool OutputFile::write(const std::string& bytes, std::string& error) {
    if (inMemory_) {
        memoryBytes_ += bytes;
        return true;
    }
    if (fd_ < 0) return false;
    if (writeWhole(fd_, bytes, error)) return true;
    abandon();
    return false;
}

bool OutputFile::finish(std::string& error) {
    if (inMemory_) {
        inMemory_ = false;
        if (MemoryFolder* folder = outputFolder()) folder->keepOutput(memoryPath_, memoryBytes_);
        return true;
    }
    if (fd_ < 0) return false;
    const bool flushed = direct_ || fsync(fd_) == 0;
    const int failure = errno;
    const bool closed = close(fd_) == 0;
    const int closeFailure = errno;
    fd_ = -1;
    if (!flushed || !closed) {
        error = reasonFor(flushed ? closeFailure : failure);
        if (!direct_) unlinkat(place_.folder(), temporary_.c_str(), 0);
        return false;
    }
    return direct_ || renameTemporaryOver(place_, temporary_, error);
}

}  // namespace host
