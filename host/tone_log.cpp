/*
 * Writes tone requests as text lines to a file that may be absent: a null file_ means no log is
 * kept, and toneRequested and close then do nothing. A failed write records its reason, closes the
 * file and clears file_, which ends the log without stopping the program.
 */
#include "host/tone_log.h"

#include "host/message_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

namespace {

std::string cannotWrite(const std::string& path, int errorNumber) {
    return "cannot write the tone log " + printableValue(path, 200) + ": " + std::strerror(errorNumber);
}

}  // namespace

ToneLog::~ToneLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool ToneLog::open(const std::string& path, bool lineByLine, std::string& error) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = cannotWrite(path, errno);
        return false;
    }
    // A line is at most 33 bytes, well inside the buffer: it is written whole.
    if (lineByLine) std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    path_ = path;
    return true;
}

void ToneLog::toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits) {
    if (file_ == nullptr) return;
    // With full buffering, a full disk may show only when the buffer is written out, at a later
    // line or in close.
    if (std::fprintf(file_, "%" PRId64 " %u %u\n", timeUs / 1000, unsigned{frequencyHz}, durationUnits) < 0 ||
        std::ferror(file_)) {
        failure_ = cannotWrite(path_, errno);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool ToneLog::close(std::string& error) {
    if (file_ == nullptr) return true;
    const bool closed = std::fclose(file_) == 0;
    // Saved at once, before building the message can change errno.
    const int failure = errno;
    file_ = nullptr;
    if (closed) return true;
    error = cannotWrite(path_, failure);
    return false;
}

}  // namespace host
