#include "host/frame_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

FrameLog::~FrameLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FrameLog::open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write the frame log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void FrameLog::stepEnded(int64_t timeUs) {
    if (file_ != nullptr) std::fprintf(file_, "%" PRId64 "\n", timeUs);
}

}  // namespace host
