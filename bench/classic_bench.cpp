// SPDX-License-Identifier: GPL-3.0-or-later
// How many passes of the classic play loop korvalinx-classic makes per
// second: runs the real pass (clock, player, grid, drop, hit test, keys) in a
// loop.
//
//   bench_classic [--passes N] [--window [--frame-log FILE]]
//
// Headless, the virtual clock takes the place of the 20 ms pass wait, so the
// rate is what the code can do. With --window the passes are made in a real
// window at the game's own pace, for bench_runner to take the pass periods
// and the CPU share of a run.
//
// A hit does not end the run here: the pass that found it is paced as any
// other and play goes on. At the time-out a new run is set up.
#include "bench_program.h"
#include "classic/play_run.h"
#include "host/host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int64_t passesToMake = 1000000;

void benchMain() {
    using Clock = std::chrono::steady_clock;
    Clock::duration playing{};
    int64_t made = 0;
    int32_t runs = 0;
    int64_t hits = 0;
    while (made < passesToMake) {
        classic::startRun();
        ++runs;
        const Clock::time_point start = Clock::now();
        for (; made < passesToMake; ++made) {
            classic::RunEnding ending = classic::playPass();
            if (ending == classic::RunEnding::TimeOut) break;
            if (ending == classic::RunEnding::Hit) {
                ++hits;
                host::pacedStep(host::kClassicPassUs);
            }
        }
        playing += Clock::now() - start;
        classic::finishRun(classic::RunEnding::Esc);
    }
    const double seconds = std::chrono::duration<double>(playing).count();
    std::printf("passes %lld\nseconds %.3f\npasses_per_s %.0f\nus_per_pass %.2f\nruns %d\nhits %lld\n",
                static_cast<long long>(made), seconds, static_cast<double>(made) / seconds,
                1e6 * seconds / static_cast<double>(made), runs, static_cast<long long>(hits));
    std::fflush(stdout);
    host::endProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchTarget target;
    for (int i = 1; i < argc; ++i) {
        if (bench::takeTargetOption(argc, argv, i, target)) continue;
        if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
            passesToMake = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_classic [--passes N] [--window [--frame-log FILE]]\n");
            return 2;
        }
    }
    if (passesToMake < 1) {
        std::fprintf(stderr, "bench_classic: passes must be positive\n");
        return 2;
    }
    return bench::runBenchProgram("bench_classic", target, benchMain);
}
