// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/watched_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace test {

namespace fs = std::filesystem;

namespace {

// The file counts in pages, so with 4096-byte pages 300 resident pages give 300 * 4 = 1200 KiB. A
// failed read gives 0, which the sampling loop drops.
long residentKib(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long sizePages = 0;
    long residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return 0;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident size since the program started (0 when unknown).
long highWaterKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

}  // namespace

// The trace is reset first, so nothing of an earlier run remains in it, even when the start fails.
// The script must be on disk before the program starts, since it is named on the command line.
RunResult runHeadlessWatched(Game game, const fs::path& dir, const std::string& script, MemoryTrace& trace) {
    trace = MemoryTrace{};
    writeFile(dir / "script.txt", script);
    const auto started = std::chrono::steady_clock::now();
    const StartedProgram program = startProgram(game, dir, {"--headless", "script.txt"});
    if (program.pid < 0) return RunResult{};
    const pid_t pid = program.pid;
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // WNOHANG returns 0 while the program still runs, which leaves time to sample. Until this
        // call collects the child, its pid cannot be reused, so the /proc reads below cannot meet
        // another process.
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) {
            ADD_FAILURE() << "lost the program";
            return RunResult{};
        }
        // The maximum keeps the last good figure when a read near the program's end gives 0.
        trace.highWaterKib = std::max(trace.highWaterKib, highWaterKib(pid));
        long kib = residentKib(pid);
        auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (kib > 0) trace.samples.push_back({wallMs.count(), kib});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Filled in only by the wait4 call that collected the child; Linux gives it in KiB.
    trace.peakResidentKib = usage.ru_maxrss;
    RunResult result = programResult(program, status);
    fs::remove(dir / "script.txt");
    return result;
}

long largestResident(const MemoryTrace& trace, double from, double to) {
    if (trace.samples.empty()) return 0;
    const double total = static_cast<double>(trace.samples.back().wallMs);
    long largest = 0;
    for (const MemorySample& sample : trace.samples)
        if (sample.wallMs >= from * total && sample.wallMs <= to * total)
            largest = std::max(largest, sample.residentKib);
    return largest;
}

}  // namespace test
