// SPDX-License-Identifier: GPL-3.0-or-later
// A headless run whose memory is watched while it runs: the resident size of
// the program is sampled every few milliseconds, so that growth over a long
// run shows even where a start-up peak (reading a long script) hides it from
// the peak figure alone.
#pragma once

#include "support/game_runner.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct MemorySample {
    int64_t wallMs;      // since the program was started
    long residentKib;
};

struct MemoryTrace {
    std::vector<MemorySample> samples;
    long peakResidentKib = 0;  // as the kernel reports it for the finished program
    // The program's own peak since its start (VmHWM, taken with the samples):
    // unlike the figure above, it leaves out the test process's memory, which
    // the child shares until it has started the game.
    long highWaterKib = 0;
};

// As runHeadless, and fills trace.
RunResult runHeadlessWatched(Game game, const std::filesystem::path& dir, const std::string& script,
                             MemoryTrace& trace);

// The largest sample taken between the fractions `from` and `to` of the
// run's wall time (0 when there is none).
long largestResident(const MemoryTrace& trace, double from, double to);

}  // namespace test
