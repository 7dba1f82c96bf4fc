// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the game reads a device step after step (a run being steered) or
// has stopped (a menu, a pause, a prompt): from the second step in a row that
// reads it until it has not been read for a fifth of a second, or the game
// waits for a key.
#pragma once

#include <cstdint>

namespace host {

class ReadStreak {
public:
    void read() { ++reads_; }
    // At the start of each wait, at machine time nowUs; keyWait: the wait is
    // for a keystroke. True when the answer has changed.
    bool waitBegins(int64_t nowUs, bool keyWait);
    bool on() const { return on_; }

private:
    int reads_ = 0;      // since the last wait
    int stepsInRow_ = 0;
    int64_t lastReadStepUs_ = 0;
    bool on_ = false;
};

}  // namespace host
