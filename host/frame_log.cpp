/*
 * Writes decimal times to a file, one per line, through a FILE pointer that is null whenever no
 * log is being kept. Opening sets the pointer; a failed write or closing makes it null again,
 * after which further steps are ignored.
 */
#include "host/frame_log.h"

#include "host/message_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

namespace {

std::string cannotWrite(const std::string& path, int errorNumber) {
    return "cannot write the frame log " + printableValue(path, 200) + ": " + std::strerror(errorNumber);
}

}  // namespace

// Closes a log that close() was not called for; an error here goes unreported.
FrameLog::~FrameLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FrameLog::open(const std::string& path, bool lineByLine, std::string& error) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = cannotWrite(path, errno);
        return false;
    }
    // setvbuf must come before anything is written to the stream.
    if (lineByLine) std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    path_ = path;
    return true;
}

void FrameLog::stepEnded(int64_t timeUs) {
    if (file_ == nullptr) return;
    if (std::fprintf(file_, "%" PRId64 "\n", timeUs) < 0 || std::ferror(file_)) {
        failure_ = cannotWrite(path_, errno);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool FrameLog::close(std::string& error) {
    if (file_ == nullptr) return true;
    const bool closed = std::fclose(file_) == 0;
    // errno is saved at once, before later calls can change it.
    const int failure = errno;
    file_ = nullptr;
    if (closed) return true;
    error = cannotWrite(path_, failure);
    return false;
}

}  // namespace host
