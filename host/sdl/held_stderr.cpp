// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/held_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

HeldStderr::HeldStderr() {
    // Text already buffered belongs to the real standard error, so it goes out before the switch.
    std::fflush(stderr);
    held_ = std::tmpfile();
    if (held_ == nullptr) return;
    savedFd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    // On failure held_ ends up null, which makes passOn and drop do nothing.
    if (savedFd_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) {
        if (savedFd_ >= 0) close(savedFd_);
        savedFd_ = -1;
        std::fclose(held_);
        held_ = nullptr;
    }
}

void HeldStderr::passOn() { restore(true); }
void HeldStderr::drop() { restore(false); }

void HeldStderr::restore(bool keep) {
    if (held_ == nullptr) return;
    // Flushed while the descriptor still points at the held file, or buffered text would escape to
    // the real one.
    std::fflush(stderr);
    dup2(savedFd_, STDERR_FILENO);
    close(savedFd_);
    savedFd_ = -1;
    if (keep) {
        // Writing left the shared file position at the end.
        std::rewind(held_);
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, held_)) > 0) std::fwrite(buffer, 1, got, stderr);
        std::fflush(stderr);
    }
    std::fclose(held_);
    held_ = nullptr;
}

}  // namespace host
