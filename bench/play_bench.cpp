// How many frames of play korvalinx draws per second when nothing waits: runs
// the real frame code (steering, grid, ball, square, stars, clock, hit test,
// keys) on the headless back end, whose virtual clock takes the place of the
// 10 ms frame wait.
//
//   bench_play [--frames N] [--run-seconds S]
//
// Every S seconds of virtual play a new run is set up, so that the levels
// played stay those of ordinary runs (S = 60: levels 1..2; S = 300: up to 10).
// The energy is topped up before each frame so that a run never ends early.
#include "common/random.h"
#include "common/sound_time.h"
#include "host/host.h"
#include "host/program.h"
#include "platform/screen.h"
#include "play/play_loop.h"
#include "play/run_state.h"
#include "stars/stars.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int64_t framesToPlay = 2000000;
int32_t framesPerRun = 6000;

void benchMain() {
    seedRandom(timeOfDay());
    setGraphicsMode();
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
            playFrame();
        }
        playing += Clock::now() - start;
        if (run.level > highestLevel) highestLevel = run.level;
    }
    const double seconds = std::chrono::duration<double>(playing).count();
    std::printf("frames %lld in %.3f s: %.0f frames per second (%.2f us per frame), %d runs, levels 1..%d\n",
                static_cast<long long>(played), seconds, static_cast<double>(played) / seconds,
                1e6 * seconds / static_cast<double>(played), runs, highestLevel);
    std::fflush(stdout);
    host::endProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            framesToPlay = std::atoll(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--run-seconds") == 0) {
            framesPerRun = 100 * std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: bench_play [--frames N] [--run-seconds S]\n");
            return 2;
        }
    }
    if (framesToPlay < 1 || framesPerRun < 1) {
        std::fprintf(stderr, "bench_play: frames and run seconds must be positive\n");
        return 2;
    }
    // The script only has to outlast the benchmark: one event far beyond it.
    const std::filesystem::path script = std::filesystem::temp_directory_path() /
                                              ("korvalinx-bench-play-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "at 999999999 close\n";
    std::string scriptPath = script.string();
    std::vector<char*> arguments{argv[0], const_cast<char*>("--headless"), scriptPath.data(), nullptr};
    const int status = host::runProgram(3, arguments.data(), {"bench_play", "bench_play"}, benchMain);
    std::filesystem::remove(script);
    return status;
}
