#include "host/tone_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

ToneLog::~ToneLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool ToneLog::open(const std::string& path, bool lineByLine, std::string& error) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write the tone log " + path + ": " + std::strerror(errno);
        return false;
    }
    // A line is at most 33 bytes, well inside the buffer: it is written whole.
    if (lineByLine) std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    path_ = path;
    return true;
}

void ToneLog::toneRequested(int64_t timeUs, uint16_t frequencyHz, uint32_t durationUnits) {
    if (file_ == nullptr) return;
    if (std::fprintf(file_, "%" PRId64 " %u %u\n", timeUs / 1000, unsigned{frequencyHz}, durationUnits) < 0 ||
        std::ferror(file_)) {
        failure_ = "cannot write the tone log " + path_ + ": " + std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace host
