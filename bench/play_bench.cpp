// SPDX-License-Identifier: GPL-3.0-or-later
// How many frames of play korvalinx draws per second: runs the real frame code
// (steering, grid, ball, square, stars, clock, hit test, keys) in a loop.
//
//   bench_play [--frames N] [--run-seconds S] [--tone-every N]
//              [--window [--frame-log FILE] [--sound-log FILE]]
//
// Headless, the virtual clock takes the place of the 10 ms frame wait, so the
// rate is what the code can do. With --window the frames are played in a real
// window at the game's own pace, for bench_runner to take the step periods
// and the CPU share of a run.
//
// Every S seconds of play a new run is set up, so that the levels played stay
// those of ordinary runs (S = 60: levels 1..2; S = 300: up to 10). The energy
// is topped up before each frame so that a run never ends early. With
// --tone-every N a short beep is asked for every N frames besides the
// game's own tones, so that the sound log has many tones from silence to
// time.
#include "bench_program.h"
#include "common/random.h"
#include "common/sound_time.h"
#include "host/host.h"
#include "platform/screen.h"
#include "platform/steering.h"
#include "play/play_loop.h"
#include "play/run_state.h"
#include "stars/stars.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int64_t framesToPlay = 2000000;
int32_t framesPerRun = 6000;
int32_t framesPerBeep = 0;

void benchMain() {
    seedRandom(timeOfDay());
    setGraphicsMode();
    // Steering as the game starts it: by mouse where there is one.
    controlDevice = mousePresent() ? 3 : 1;
    placeStars();
    randomiseStarSpeeds(3, 1);
    resetRunStateForProgramStart();

    using Clock = std::chrono::steady_clock;
    Clock::duration playing{};
    int64_t played = 0;
    int32_t runs = 0;
    int32_t highestLevel = 0;
    while (played < framesToPlay) {
        clearScreen();
        randomiseStarSpeeds(1, 1);
        setUpRun();
        ++runs;
        const Clock::time_point start = Clock::now();
        for (int32_t frame = 0; frame < framesPerRun && played < framesToPlay; ++frame, ++played) {
            run.ballEnergy = 10;
            if (framesPerBeep > 0 && played % framesPerBeep == 0) playTone(1000, 0.01);
            playFrame();
        }
        playing += Clock::now() - start;
        if (run.level > highestLevel) highestLevel = run.level;
    }
    const double seconds = std::chrono::duration<double>(playing).count();
    std::printf("frames %lld\nseconds %.3f\nframes_per_s %.0f\nus_per_frame %.2f\nruns %d\nhighest_level %d\n",
                static_cast<long long>(played), seconds, static_cast<double>(played) / seconds,
                1e6 * seconds / static_cast<double>(played), runs, highestLevel);
    std::fflush(stdout);
    host::endProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchTarget target;
    for (int i = 1; i < argc; ++i) {
        if (bench::takeTargetOption(argc, argv, i, target)) continue;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            framesToPlay = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--run-seconds") == 0 && i + 1 < argc) {
            framesPerRun = 100 * std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--tone-every") == 0 && i + 1 < argc) {
            framesPerBeep = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: bench_play [--frames N] [--run-seconds S] [--tone-every N]\n"
                         "                  [--window [--frame-log FILE] [--sound-log FILE]]\n");
            return 2;
        }
    }
    if (framesToPlay < 1 || framesPerRun < 1) {
        std::fprintf(stderr, "bench_play: frames and run seconds must be positive\n");
        return 2;
    }
    return bench::runBenchProgram("bench_play", target, benchMain);
}
