// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_program.h"

#include "host/program.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

// Turns a benchmark's options into a command line for the host's own start-up. takeTargetOption
// fills a BenchTarget one option per call, and runBenchProgram then reads it: log paths are passed
// on in window mode, while a headless run gets a script file that is removed afterwards.
bool takeTargetOption(int argc, char** argv, int& i, BenchTarget& target) {
    if (std::strcmp(argv[i], "--window") == 0) {
        target.window = true;
        return true;
    }
    // Without a file after it the option is refused, so the callers' loops end in their usage
    // text.
    if (std::strcmp(argv[i], "--frame-log") == 0 && i + 1 < argc) {
        target.frameLog = argv[++i];
        return true;
    }
    if (std::strcmp(argv[i], "--sound-log") == 0 && i + 1 < argc) {
        target.soundLog = argv[++i];
        return true;
    }
    return false;
}

int runBenchProgram(const char* name, const BenchTarget& target, void (*body)()) {
    std::vector<std::string> words{name};
    std::filesystem::path script;
    if (target.window) {
        if (!target.frameLog.empty()) words.insert(words.end(), {"--frame-log", target.frameLog});
        if (!target.soundLog.empty()) words.insert(words.end(), {"--sound-log", target.soundLog});
    } else {
        // The script only has to outlast the benchmark: one event far beyond
        // it (but within the latest time a script may use).
        script = std::filesystem::temp_directory_path() /
                 (std::string(name) + "-" + std::to_string(getpid()) + ".txt");
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // the host starts.
        std::ofstream(script) << "at 99999999 close\n";
        words.insert(words.end(), {"--headless", script.string()});
    }
    // These pointers aim into words, which must not change from here on.
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const int status =
        host::runProgram(static_cast<int>(words.size()), arguments.data(), {name, "Korva Linx", "", nullptr, 0}, body);
    if (!script.empty()) std::filesystem::remove(script);
    return status;
}

}  // namespace bench
