// SPDX-License-Identifier: GPL-3.0-or-later
// Holds back what the libraries below SDL write to standard error while they
// look for a display or a sound device (ALSA's lines about missing cards,
// Wayland's about its runtime folder): where nothing is found the program
// says so itself in one line; where something is, the lines go through after
// all.
#pragma once

#include <cstdio>

namespace host {

class HeldStderr {
public:
    HeldStderr();
    ~HeldStderr() { passOn(); }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Writes what was held to standard error; nothing more is held.
    void passOn();
    // Forgets what was held; nothing more is held.
    void drop();

private:
    void restore(bool keep);

    int savedFd_ = -1;
    std::FILE* held_ = nullptr;
};

}  // namespace host
