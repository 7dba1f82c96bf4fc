// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one program to its end and reports what it cost: wall time, CPU time,
// peak memory, and from a frame log the distribution of step periods.
//
//   bench_runner [--frame-log FILE] [--skip-us N] [--steps N] [--stop-after S] -- PROGRAM ARGS...
//
// With --steps the number of steps the run made gives a rate (steps per
// second of wall time). With --stop-after the program is asked to end
// (SIGTERM, which a window takes as its close button) after S seconds; the
// CPU share of the settled part, from --skip-us to the stop, is then given
// besides that of the whole run, for all its threads and for its main thread
// alone (the rest is what libraries run beside it, such as a sound
// device's callback). The frame log holds one line per step:
// microseconds since program start. Output: one "name value" line per figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// CPU seconds the running process has used so far, all its threads: to the
// nanosecond from the scheduler's own account of each thread where the
// kernel keeps one, else in clock ticks from the process's stat.
std::optional<double> cpuSecondsOf(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    std::error_code error;
    std::optional<double> fromScheduler;
    for (const auto& task : std::filesystem::directory_iterator(base + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (!(in >> ns)) {
            fromScheduler.reset();
            break;
        }
        fromScheduler = fromScheduler.value_or(0) + static_cast<double>(ns) / 1e9;
    }
    if (fromScheduler) return fromScheduler;
    std::ifstream in(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: fields are counted after its ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long userTicks = 0, systemTicks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) userTicks = std::stoull(field);
        if (index == 15) {
            systemTicks = std::stoull(field);
            return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

// CPU seconds the process's first thread (the program's own, where its
// main loop runs) has used so far, from the scheduler's account.
std::optional<double> mainThreadCpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns)) return std::nullopt;
    return static_cast<double>(ns) / 1e9;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void reportFrameLog(const std::string& path, long long skipUs) {
    std::ifstream in(path);
    std::vector<long long> times;
    for (long long t; in >> t;) times.push_back(t);
    std::vector<double> periodsMs;
    double worstMs = 0;
    for (size_t k = 1; k < times.size(); ++k) {
        if (times[k - 1] < skipUs) continue;
        double ms = static_cast<double>(times[k] - times[k - 1]) / 1000.0;
        periodsMs.push_back(ms);
        worstMs = std::max(worstMs, ms);
    }
    std::printf("steps %zu\nperiods_counted %zu\n", times.size(), periodsMs.size());
    if (!times.empty()) std::printf("first_step_end_ms %.1f\n", static_cast<double>(times[0]) / 1000.0);
    std::printf("period_median_ms %.3f\nperiod_p99_ms %.3f\nperiod_max_ms %.3f\n", percentile(periodsMs, 0.5),
                percentile(periodsMs, 0.99), worstMs);
}

}  // namespace

int main(int argc, char** argv) {
    std::string frameLog;
    long long skipUs = 1000000;
    long long steps = 0;
    double stopAfterS = 0;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_runner: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--frame-log") frameLog = argv[++i];
        else if (arg == "--skip-us") skipUs = std::atoll(argv[++i]);
        else if (arg == "--steps") steps = std::atoll(argv[++i]);
        else if (arg == "--stop-after") stopAfterS = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "bench_runner: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "usage: bench_runner [--frame-log FILE] [--skip-us N] [--steps N] [--stop-after S] "
                     "-- PROGRAM ARGS...\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    std::optional<double> settledCpuS;
    std::optional<double> settledMainThreadCpuS;
    double settledWallS = 0;
    if (stopAfterS > 0) {
        const Clock::time_point settle = start + std::chrono::microseconds(skipUs);
        const Clock::time_point stop =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stopAfterS));
        std::optional<double> cpuAtSettle;
        std::optional<double> mainThreadCpuAtSettle;
        Clock::time_point settledAt;
        // Looks every few milliseconds: the program's own figures are not
        // touched by it, and the stop comes on time.
        while (wait4(child, &status, WNOHANG, &usage) == 0) {
            const Clock::time_point now = Clock::now();
            if (!cpuAtSettle && now >= settle) {
                cpuAtSettle = cpuSecondsOf(child);
                mainThreadCpuAtSettle = mainThreadCpuSecondsOf(child);
                settledAt = now;
            }
            if (now >= stop) {
                if (auto cpu = cpuSecondsOf(child); cpu && cpuAtSettle) {
                    settledCpuS = *cpu - *cpuAtSettle;
                    settledWallS = seconds(now - settledAt);
                }
                if (auto cpu = mainThreadCpuSecondsOf(child); cpu && mainThreadCpuAtSettle)
                    settledMainThreadCpuS = *cpu - *mainThreadCpuAtSettle;
                kill(child, SIGTERM);
                wait4(child, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        wait4(child, &status, 0, &usage);
    }
    const double wallS = seconds(Clock::now() - start);
    const double cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::printf("exit %d\nwall_s %.3f\ncpu_s %.3f\ncpu_share_pct %.1f\npeak_rss_kb %ld\n", exitStatus, wallS, cpuS,
                100.0 * cpuS / wallS, usage.ru_maxrss);
    if (settledCpuS && settledWallS > 0)
        std::printf("settled_cpu_share_pct %.2f\n", 100.0 * *settledCpuS / settledWallS);
    if (settledMainThreadCpuS && settledWallS > 0)
        std::printf("settled_main_thread_cpu_share_pct %.2f\n", 100.0 * *settledMainThreadCpuS / settledWallS);
    if (steps > 0) std::printf("steps_per_s %.0f\n", static_cast<double>(steps) / wallS);
    if (!frameLog.empty()) reportFrameLog(frameLog, skipUs);
    return exitStatus == 0 ? 0 : 1;
}
