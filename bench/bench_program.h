// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a benchmark's body as a program on either back end: headless, on the
// virtual clock (nothing waits, so the figure is the cost of the code), or in
// a real window with real pacing (the figures are then the step periods and
// the CPU share, taken by bench_runner).
#pragma once

#include <string>

namespace bench {

struct BenchTarget {
    bool window = false;
    std::string frameLog;  // window only: the host's --frame-log
    std::string soundLog;  // window only: the host's --sound-log
};

// Reads "--window", "--frame-log FILE" and "--sound-log FILE" at argv[i];
// true when it took one
// (i then points at the last word taken).
bool takeTargetOption(int argc, char** argv, int& i, BenchTarget& target);

// Runs body through the host's own start-up and returns the exit status;
// body ends by calling host::endProgram.
int runBenchProgram(const char* name, const BenchTarget& target, void (*body)());

}  // namespace bench
