// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the games to marking what they write into video memory (host.h): a
// write without its mark leaves a window's picture stale wherever nothing
// else is drawn nearby, which no comparison of pictures may happen to see.
// The builds the tests run (KL_CHECK_VIDEO_MARKS) check at every wait and
// every picture shown, and end the run at the first byte that changed
// unmarked.
#pragma once

#include "host/host.h"

#include <array>
#include <cstdint>

namespace host {

// The exit status of a run that found a change without its mark.
inline constexpr int kUnmarkedChangeStatus = 70;

struct VideoMarks;

// The first of `bytes` bytes at which memory differs from copy and that no
// mark (machine.h) covers; -1 when there is none (or everything is marked).
int32_t firstUnmarkedChange(const uint8_t* memory, const uint8_t* copy, const VideoMarks& marks, int32_t bytes);

// Ends the run (ProgramEnd, kUnmarkedChangeStatus) with a message that names
// the byte and the screen.
[[noreturn]] void endByUnmarkedChange(VideoMode mode, int32_t offset);

// For a back end that shows no picture, and so looks at no mark itself: the
// screen of the mode in force, as the last check left it.
class VideoMarkCheck {
public:
    // Ends the run when the screen changed without a mark since the last
    // check (unless the mode changed, which marks everything); then takes a
    // new copy and clears the marks.
    void check();

private:
    bool haveCopy_ = false;
    VideoMode mode_ = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> copy_{};
};

}  // namespace host
