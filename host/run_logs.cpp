/*
 * Writes the two optional text logs of a run, one line for each tone requested and one for each
 * step ended. RunLogs formats the lines and passes them to a LineLog, which owns the file; with an
 * empty path no file is opened and writing does nothing. A failed write closes the file and keeps
 * its message, which failureToTell hands out once, while close reports only a failure of the
 * closing itself.
 */
#include "host/run_logs.h"

#include "host/message_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

LineLog::~LineLog() {
    if (file_ != nullptr) std::fclose(file_);
}

std::string LineLog::cannotWrite(int errorNumber) const {
    return std::string("cannot write the ") + what_ + " " + printableValue(path_, 200) + ": " +
           std::strerror(errorNumber);
}

bool LineLog::open(const std::string& path, bool lineByLine, std::string& error) {
    if (path.empty()) return true;
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = cannotWrite(errno);
        return false;
    }
    // A line is a few dozen bytes, well inside the buffer: it is written whole.
    if (lineByLine) std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    return true;
}

void LineLog::writeLine(const char* line) {
    if (file_ == nullptr) return;
    if (std::fputs(line, file_) < 0 || std::ferror(file_)) {
        // The message is made before fclose, which may change errno.
        failure_ = cannotWrite(errno);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool LineLog::failureToTell(std::string& failure) {
    if (failure_.empty() || told_) return false;
    told_ = true;
    failure = failure_;
    return true;
}

bool LineLog::close(std::string& error) {
    // Also the way out after a failed write, whose message is left to failureToTell.
    if (file_ == nullptr) return true;
    const bool closed = std::fclose(file_) == 0;
    // Saved at once, before building the message can disturb errno.
    const int failure = errno;
    file_ = nullptr;
    if (closed) return true;
    error = cannotWrite(failure);
    return false;
}

bool RunLogs::open(const std::string& toneLogPath, const std::string& frameLogPath, bool lineByLine,
                   std::string& error) {
    // A tone log that fails to open leaves the frame log unopened.
    return tones.open(toneLogPath, lineByLine, error) && frames.open(frameLogPath, lineByLine, error);
}

void RunLogs::toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits) {
    if (!tones.active()) return;
    char line[64];
    // Microseconds become whole milliseconds, the fraction dropped: 1234567 is logged as 1234. The
    // frame log keeps microseconds.
    std::snprintf(line, sizeof line, "%" PRId64 " %u %u\n", timeUs / 1000, unsigned{frequencyHz}, durationUnits);
    tones.writeLine(line);
}

void RunLogs::stepEnded(int64_t timeUs) {
    // Every step of every run comes here: without a frame log, nothing to do.
    if (!frames.active()) return;
    char line[32];
    std::snprintf(line, sizeof line, "%" PRId64 "\n", timeUs);
    frames.writeLine(line);
}

bool RunLogs::close(std::string& error) {
    std::string toneError;
    std::string frameError;
    // Two separate statements, so that the frame log is closed even when the tone log fails.
    const bool tonesClosed = tones.close(toneError);
    const bool framesClosed = frames.close(frameError);
    error = toneError.empty() ? frameError : frameError.empty() ? toneError : toneError + "; " + frameError;
    return tonesClosed && framesClosed;
}

}  // namespace host
