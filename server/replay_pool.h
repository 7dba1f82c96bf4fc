// SPDX-License-Identifier: GPL-3.0-or-later
// Replays of untrusted recordings, each in a process of its own. The game
// code keeps its state in globals, so two replays cannot share a process;
// and a recording made to crash or to hang the game must not take the
// server with it. So the server starts, before any thread of its own, a
// single-threaded zygote process; for each replay the zygote forks a fresh
// child, with the game's globals as a program starts with them. The child
// reads its job, closes every other descriptor, takes limits on CPU time,
// memory, file size and descriptors (no file can be opened or written), runs
// the job and sends back its answer. The zygote kills a child that passes
// its wall time and tells how each child ended.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace server {

struct ReplayLimits {
    int workers = 4;               // replays at once
    int cpuSeconds = 10;           // CPU time of one replay
    int wallMs = 30000;            // wall time of one replay, from its start
    size_t memoryBytes = size_t{1} << 30;  // address space of one replay
    int queueWaitMs = 30000;       // how long a replay waits for a free worker
};

// What runs in the child: the request's bytes in, the answer's out.
using ReplayJob = std::string (*)(const std::string& request);

// The longest answer a child may send (a list of the runs it found).
inline constexpr size_t kReplayAnswerMaxBytes = size_t{60} << 10;

struct ReplayOutcome {
    enum class Ending {
        Answered,  // the job ran to its end: answer holds what it returned
        Crashed,   // the child ended without an answer (a signal, an abort)
        OutOfCpu,  // past its CPU time
        OutOfTime, // past its wall time
        Busy,      // no worker came free in time
        Unavailable,  // the zygote is gone
    };
    Ending ending = Ending::Unavailable;
    std::string answer;
    int signal = 0;      // Crashed: the signal that ended it (0: an exit status)
    int exitStatus = 0;
    int64_t cpuUs = 0;   // CPU time the child used, user and system
    int64_t wallUs = 0;
};

class ReplayPool {
public:
    // Forks the zygote, which then waits for jobs. Call it while the process
    // has one thread only (before the HTTP server starts). Null with the
    // reason in error when it cannot be started.
    static std::unique_ptr<ReplayPool> start(const ReplayLimits& limits, ReplayJob job, std::string& error);
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;
    // Ends the zygote and every replay still running.
    ~ReplayPool();

    // Runs the job on request in a fresh child and waits for it. Safe to
    // call from many threads; at most `workers` replays run at once.
    ReplayOutcome run(const std::string& request);

    const ReplayLimits& limits() const { return limits_; }

private:
    ReplayPool(const ReplayLimits& limits, int control, pid_t zygote)
        : limits_(limits), control_(control), zygote_(zygote) {}
    ReplayOutcome runOnWorker(const std::string& request);

    ReplayLimits limits_;
    int control_;
    pid_t zygote_;
    std::mutex sending_;
    std::mutex slots_;
    std::condition_variable slotFreed_;
    int running_ = 0;
};

}  // namespace server
