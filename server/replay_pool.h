// SPDX-License-Identifier: GPL-3.0-or-later
// Replays of untrusted recordings, each in a process of its own. The game
// code keeps its state in globals, so two replays cannot share a process;
// and a recording made to crash or to hang the game must not take the
// server with it. So the server starts, before any thread of its own,
// single-threaded zygote processes, one for every four workers: the
// replayer program (korvalinx-replayer, which holds the games and none of
// the server's libraries, so that it forks in a fraction of the time), or
// forks of the server itself. Each zygote keeps a fresh child forked for
// each of its workers, with the game's globals as a program starts with
// them. The child closes every descriptor but the zygote's sockets, takes
// limits on CPU time, memory, file size and processes, faults in the pages
// its job will touch, and waits; the first job that comes on the server's
// socket is its own. It tells its zygote (which forks the next child),
// closes the zygote's sockets, reads the job, takes no new descriptor (no
// file can be opened or written), runs it and sends back its answer. The
// zygote kills a child that passes its wall time and tells how each child
// ended that sent no answer.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // Forks the zygote, which then waits for jobs: this process, whose
    // children run job, or the replayer program (its main calls
    // serveReplays). Call it while the process has one thread only (before
    // the HTTP server starts). Null with the reason in error when it cannot
    // be started.
    static std::unique_ptr<ReplayPool> start(const ReplayLimits& limits, ReplayJob job, std::string& error);
    static std::unique_ptr<ReplayPool> startProgram(const ReplayLimits& limits, const std::string& program,
                                                    std::string& error);
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;
    // Ends the zygote and every replay still running.
    ~ReplayPool();

    // Runs the job on request in a fresh child and waits for it. Safe to
    // call from many threads; at most `workers` replays run at once.
    ReplayOutcome run(const std::string& request);

    const ReplayLimits& limits() const { return limits_; }

private:
    // One zygote, with the children of its share of the workers: several
    // fork side by side.
    struct Zygote {
        Zygote(int controlFd, pid_t zygotePid) : control(controlFd), pid(zygotePid) {}
        int control;
        pid_t pid;
        int running = 0;  // its replays now (under slots_)
        std::mutex sending;
    };
    explicit ReplayPool(const ReplayLimits& limits) : limits_(limits) {}
    template <typename Launch>
    static std::unique_ptr<ReplayPool> startZygotes(const ReplayLimits& limits, const Launch& launchOne,
                                                    std::string& error);
    ReplayOutcome runOnWorker(Zygote& zygote, const std::string& request);

    ReplayLimits limits_;
    std::vector<std::unique_ptr<Zygote>> zygotes_;
    std::mutex slots_;
    std::condition_variable slotFreed_;
    int running_ = 0;
};

// The zygote's loop over the control socket, until the server closes it:
// the replayer program's main.
[[noreturn]] void serveReplays(const ReplayLimits& limits, ReplayJob job, int control);

// The replayer program: its control socket, and its arguments (the limits).
inline constexpr int kReplayControlFd = 3;
std::vector<std::string> replayerArguments(const std::string& program, const ReplayLimits& limits);
// False when they are not such arguments.
bool readReplayerArguments(int argc, const char* const* argv, ReplayLimits& limits);

}  // namespace server
