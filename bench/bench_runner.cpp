// Runs one program to its end and reports what it cost: wall time, CPU time,
// peak memory, and from a frame log the distribution of step periods.
//
//   bench_runner [--frame-log FILE] [--skip-us N] [--steps N] -- PROGRAM ARGS...
//
// With --steps the number of steps the run made gives a rate (steps per
// second of wall time). The frame log holds one line per step: microseconds
// since program start.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    std::string frameLog;
    long long skipUs = 1000000;
    long long steps = 0;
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
        else {
            std::fprintf(stderr, "bench_runner: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: bench_runner [--frame-log FILE] [--skip-us N] [--steps N] -- PROGRAM ARGS...\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    std::printf("exit %d\nwall_s %.3f\ncpu_s %.3f\ncpu_share %.1f%%\npeak_rss_kb %ld\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, wallS, cpuS, 100.0 * cpuS / wallS,
                usage.ru_maxrss);
    if (steps > 0) std::printf("steps_per_s %.0f\n", static_cast<double>(steps) / wallS);

    if (!frameLog.empty()) {
        std::ifstream in(frameLog);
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
        std::printf("steps %zu\n", times.size());
        if (!times.empty()) std::printf("first_step_end_ms %.1f\n", static_cast<double>(times[0]) / 1000.0);
        std::printf("period_median_ms %.3f\nperiod_p99_ms %.3f\nperiod_max_ms %.3f\n", percentile(periodsMs, 0.5),
                    percentile(periodsMs, 0.99), worstMs);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
