#include "host/program.h"

#include "host/backend.h"
#include "host/headless/headless_backend.h"
#include "host/headless/script.h"
#include "host/machine.h"
#include "host/window_backend.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace host {

namespace {

constexpr int kUsageError = 2;

struct Options {
    bool fullscreen = false;
    bool sound = true;
    std::string headlessScript;
    std::string frameLog;
    std::string record;
    std::string toneLog;
    std::string soundLog;
    bool help = false;
    bool version = false;
};

void printHelp(const ProgramInfo& info) {
    std::printf(
        "Usage: %s [OPTION]...\n"
        "Plays the game in a window. The game keeps its files in the current folder.\n"
        "\n"
        "  --fullscreen        start in fullscreen (Alt+Enter switches while playing)\n"
        "  --no-sound          play without sound\n"
        "  --headless SCRIPT   run without window and sound, on a virtual clock, fed by SCRIPT\n"
        "  --frame-log FILE    write the time of every step, in microseconds, to FILE\n"
        "  --record FILE       write the session to FILE as a script that --headless plays\n"
        "                      again exactly; its last picture goes beside it (FILE.png)\n"
        "  --tone-log FILE     write every tone the game asks for to FILE, as the tones\n"
        "                      setting of a script does\n"
        "  --sound-log FILE    at the end, write the timing of the sound device to FILE\n"
        "  --help              show this help and exit\n"
        "  --version           show the version and exit\n",
        info.name);
}

// Returns -1 when the options are good, else the exit status.
int parseOptions(int argc, char** argv, const ProgramInfo& info, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: option '%s' needs a value\nTry '%s --help'.\n", info.name,
                             option.c_str(), info.name);
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (option == "--fullscreen") {
            options.fullscreen = true;
        } else if (option == "--no-sound") {
            options.sound = false;
        } else if (option == "--headless") {
            if (!value(options.headlessScript)) return kUsageError;
        } else if (option == "--frame-log") {
            if (!value(options.frameLog)) return kUsageError;
        } else if (option == "--record") {
            if (!value(options.record)) return kUsageError;
        } else if (option == "--tone-log") {
            if (!value(options.toneLog)) return kUsageError;
        } else if (option == "--sound-log") {
            if (!value(options.soundLog)) return kUsageError;
        } else if (option == "--help") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", info.name, option.c_str(),
                         info.name);
            return kUsageError;
        }
    }
    if (!options.record.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --record records a session in the window; a headless run is a script already\n",
                     info.name);
        return kUsageError;
    }
    if (!options.toneLog.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --tone-log logs the tones of a window run; a script names its log with 'tones FILE'\n",
                     info.name);
        return kUsageError;
    }
    return -1;
}

std::unique_ptr<Backend> createHeadless(const Options& options, const ProgramInfo& info, int& status) {
    std::ifstream in(options.headlessScript, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the script %s\n", info.name, options.headlessScript.c_str());
        status = kUsageError;
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Script script;
    std::string error;
    if (!parseScript(text.str(), script, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", info.name, options.headlessScript.c_str(), error.c_str());
        status = kUsageError;
        return nullptr;
    }
    auto backend = HeadlessBackend::create(std::move(script), options.frameLog, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        status = 1;
    }
    return backend;
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramInfo& info, void (*gameMain)()) {
    Options options;
    int status = parseOptions(argc, argv, info, options);
    if (status >= 0) return status;
    if (options.help) {
        printHelp(info);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", info.name, KL_VERSION);
        return 0;
    }

    resetMachine();
    std::unique_ptr<Backend> backend;
    if (!options.headlessScript.empty()) {
        backend = createHeadless(options, info, status);
    } else {
        WindowSettings settings;
        settings.programName = info.name;
        settings.windowTitle = info.windowTitle;
        settings.fullscreen = options.fullscreen;
        settings.sound = options.sound;
        settings.frameLogPath = options.frameLog;
        settings.recordPath = options.record;
        settings.toneLogPath = options.toneLog;
        settings.soundLogPath = options.soundLog;
        std::string error;
        backend = createWindowBackend(settings, error);
        if (!backend) {
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
            status = 1;
        }
    }
    if (!backend) return status;

    installBackend(backend.get());
    status = 0;
    try {
        gameMain();
    } catch (const ProgramEnd& end) {
        status = end.exitStatus;
    }
    backend->programEnded();
    installBackend(nullptr);
    std::fflush(stdout);
    return status;
}

}  // namespace host
