#include "support/watched_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace test {

namespace fs = std::filesystem;

namespace {

long residentKib(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long sizePages = 0;
    long residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return 0;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

RunResult runHeadlessWatched(Game game, const fs::path& dir, const std::string& script, MemoryTrace& trace) {
    trace = MemoryTrace{};
    writeFile(dir / "script.txt", script);
    std::string exe = game == Game::Korvalinx ? KORVALINX_EXE : CLASSIC_EXE;
    fs::path errorFile = dir / ".stderr.txt";
    std::vector<std::string> words{exe, "--headless", "script.txt"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult result;
    const auto started = std::chrono::steady_clock::now();
    int spawnError = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return result;
    }
    int status = 0;
    struct rusage usage {};
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) {
            ADD_FAILURE() << "lost the program " << exe;
            return result;
        }
        long kib = residentKib(pid);
        auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (kib > 0) trace.samples.push_back({wallMs.count(), kib});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    trace.peakResidentKib = usage.ru_maxrss;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errorOutput = readFile(errorFile);
    fs::remove(errorFile);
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
