// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/startup/run_logs.h"

#include "host/startup/message_text.h"

#include <cinttypes>
#include <cstdio>

namespace host {

namespace {

// Lines gathered before they are written, where they need not go one by one.
constexpr size_t kPendingBytes = size_t{64} << 10;

}  // namespace

LineLog::~LineLog() = default;

std::string LineLog::cannotWrite(const std::string& reason) const {
    return std::string("cannot write the ") + what_ + " " + printableValue(path_, 200) + ": " + reason;
}

bool LineLog::open(const std::string& path, bool lineByLine, std::string& error) {
    // An empty path leaves file_ closed and path_ empty: writeLine then does nothing and close
    // succeeds.
    if (path.empty()) return true;
    path_ = path;
    lineByLine_ = lineByLine;
    std::string reason;
    if (!file_.open(path, reason)) {
        error = cannotWrite(reason);
        return false;
    }
    return true;
}

bool LineLog::writeOut() {
    std::string reason;
    // An empty buffer succeeds without touching the file. Either way pending_ ends up empty, so
    // the lines of a failed write are dropped, not tried again.
    if (pending_.empty() || file_.write(pending_, reason)) {
        pending_.clear();
        return true;
    }
    failure_ = cannotWrite(reason);
    pending_.clear();
    return false;
}

void LineLog::writeLine(const char* line) {
    if (!file_.isOpen()) return;
    pending_ += line;
    if (lineByLine_ || pending_.size() >= kPendingBytes) writeOut();
}

bool LineLog::failureToTell(std::string& failure) {
    if (failure_.empty() || told_) return false;
    told_ = true;
    failure = failure_;
    return true;
}

bool LineLog::close(std::string& error) {
    std::string reason;
    // Buffered lines must go out before finish, and finish is skipped when they could not be
    // written. In that case writeOut has already set failure_, so the empty reason here is not
    // used.
    if (file_.isOpen() && writeOut() && file_.finish(reason)) return true;
    if (failure_.empty() && path_.empty()) return true;
    if (failure_.empty()) failure_ = cannotWrite(reason);
    // Said here, once, unless the run has told it already.
    failureToTell(error);
    return false;
}

bool RunLogs::open(const std::string& toneLogPath, const std::string& frameLogPath, bool lineByLine,
                   std::string& error) {
    return tones.open(toneLogPath, lineByLine, error) && frames.open(frameLogPath, lineByLine, error);
}

void RunLogs::toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits) {
    if (!tones.active()) return;
    char line[64];
    // A request at 1234567 microseconds for 440 Hz and 8 units gives "1234 440 8". Even the
    // longest values stay well under 64 bytes.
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
    // Both logs are closed before the results are combined: an && between the calls themselves
    // would leave the frame log unfinished after a tone log failure.
    const bool tonesClosed = tones.close(toneError);
    const bool framesClosed = frames.close(frameError);
    // Two reasons are joined by "; ". A failure told earlier leaves its text empty, so the result
    // can be false with nothing in error.
    error = toneError.empty() ? frameError : frameError.empty() ? toneError : toneError + "; " + frameError;
    return tonesClosed && framesClosed;
}

}  // namespace host
