// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/program.h"

#include "host/backend.h"
#include "host/files/game_inputs.h"
#include "host/files/save_lock.h"
#include "host/headless/headless_backend.h"
#include "host/headless/script.h"
#include "host/pc/machine.h"
#include "host/recording/recording_checks.h"
#include "host/startup/message_text.h"
#include "host/startup/platform.h"
#include "host/realtime/session_recorder.h"
#include "host/settings/settings_file.h"
#include "host/startup/window_backend.h"
#ifdef _WIN32
#include "host/windows/program_start.h"
#endif

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

// Takes a game from its command line to its exit status: it reads the options, refuses those that
// clash, makes a headless or a window back end, installs it and calls the game's main function.
// The parsed options travel in one struct that the later steps read. A step that cannot go on
// prints its reason and hands back null, false or a status, and the run ends there. This value is
// the status for a refused command line, script or recording; a back end that cannot be made or a
// log that cannot be closed gives 1.
constexpr int kUsageError = 2;

// The settings a player can also keep in the file are optional here, so that an option not given
// leaves the file's value alone. An empty path means the option was not given, which holds because
// the parser refuses empty values.
struct Options {
    std::optional<bool> fullscreen;
    std::optional<WindowSize> size;
    std::optional<Scaling> scaling;
    std::optional<Aspect> aspect;
    std::optional<int> volume;
    bool mute = false;
    bool runInBackground = false;
    bool sound = true;
    std::string headlessScript;
    std::string replay;
    bool strict = false;
    std::string frameLog;
    std::string record;
    std::string toneLog;
    std::string soundLog;
    bool help = false;
    bool version = false;
};

// Where the settings file is (host/settings/settings_file.cpp).
#ifdef _WIN32
const char kSettingsHelp[] =
    "Settings: fullscreen, window size, scaling, aspect, volume, mute and\n"
    "pause-in-background are kept in %APPDATA%\\korvalinx\\settings.conf, one\n"
    "file for both games; the options above override it for one run and are not\n"
    "kept.\n";
#else
const char kSettingsHelp[] =
    "Settings: fullscreen, window size, scaling, aspect, volume, mute and\n"
    "pause-in-background are kept in $XDG_CONFIG_HOME/korvalinx/settings.conf\n"
    "(~/.config/korvalinx/settings.conf by default), one file for both games; the\n"
    "options above override it for one run and are not kept.\n";
#endif

// The settings text goes in through a placeholder and is not part of the format, because its
// Windows wording contains percent signs. The four placeholders take the four arguments in order.
void printHelp(const ProgramInfo& info) {
    std::printf(
        "Usage: %s [OPTION]...\n"
        "%s, a game for one player. %s\n"
        "Options:\n"
        "  --fullscreen          start in fullscreen\n"
        "  --window              start in a window\n"
        "  --size WxH            window size for this run, e.g. 960x720\n"
        "  --scaling MODE        sharp: whole multiples, then smoothed (the default);\n"
        "                        integer: whole multiples only, black borders;\n"
        "                        smooth: smoothed from the start\n"
        "  --aspect SHAPE        4:3 as on the monitors of the time (the default), or\n"
        "                        square pixels (the 320x200 picture shown 8:5)\n"
        "  --volume N            volume 0 to 100 (default 100)\n"
        "  --mute                start with the sound off (F7 turns it on)\n"
        "  --run-in-background   go on while the window is in the background or\n"
        "                        minimised (by default the game stands still then)\n"
        "  --no-sound            play without a sound device\n"
        "  --headless SCRIPT     run without window and sound, on a virtual clock, fed by SCRIPT\n"
        "  --replay FILE         watch the recording FILE in the window at play speed, on\n"
        "                        the files it carries (Space pauses, Tab or Right held\n"
        "                        plays 4 times as fast, Esc ends)\n"
        "  --strict              refuse a recording made by another version, cut short,\n"
        "                        or changed since (with --headless or --replay)\n"
        "  --frame-log FILE      write the time of every step, in microseconds, to FILE\n"
        "  --record FILE         write the session to FILE as a script that --headless plays\n"
        "                        again exactly; its last picture goes beside it (FILE.png)\n"
        "  --tone-log FILE       write every tone the game asks for to FILE, as the tones\n"
        "                        setting of a script does\n"
        "  --sound-log FILE      at the end, write the timing of the sound device to FILE\n"
        "  -h, --help            show this help and exit\n"
        "  -V, --version         show the version and exit\n"
        "\n"
        "Keys of the window (the game never sees them):\n"
        "  Alt+Enter, F11        fullscreen on or off\n"
        "  F7                    sound on or off\n"
        "  F8, F9                volume down, up\n"
        "  F12                   free the mouse pointer while a run holds it\n"
        "\n"
        "Gamepads: A or Start is Enter, B or Back is Esc, X is Space, up and down on\n"
        "the D-pad are the arrow keys; where the joystick steers, the left stick or the\n"
        "D-pad does. Pads may be plugged in or out while playing.\n"
        "\n"
        "%s",
        info.name, info.windowTitle, info.about, kSettingsHelp);
}

// Returns -1 when the options are good, else the exit status.
int parseOptions(int argc, char** argv, const ProgramInfo& info, Options& options) {
    // Prints the complaint and hands back the status, so that a caller can report and leave in one
    // statement.
    auto usageError = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", info.name, message.c_str(), info.name);
        return kUsageError;
    };
    // When an option with a value is repeated, the last one wins, and so it is with the opposite
    // pair: --fullscreen --window starts in a window.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // --option=value is the same as --option value.
        std::optional<std::string> attached;
        // Only long options are split, and at the first equals sign: --record=a=b gives --record
        // the value a=b. A short one such as -h=1 stays whole and is then refused as unknown.
        if (option.rfind("--", 0) == 0) {
            size_t equals = option.find('=');
            if (equals != std::string::npos) {
                attached = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        bool missing = false;
        // Gives the attached value if there is one, else takes the next argument and moves i past
        // it, so that the loop does not read it as an option. That argument is taken whatever it
        // looks like: --record --mute records to a file named --mute.
        auto value = [&]() -> std::string {
            if (attached) {
                std::string v = *attached;
                attached.reset();
                return v;
            }
            if (i + 1 >= argc) {
                missing = true;
                return {};
            }
            return argv[++i];
        };
        auto badValue = [&](const std::string& v, const char* expected) {
            return usageError("option '" + option + "' takes " + expected + ", not '" + printableValue(v) + "'");
        };
        // A new option must be named in this list or the next, and also needs a branch of its own
        // below. The last else of each chain takes whatever listed name is left, so an option
        // without a branch would be treated as --record or --version.
        auto takesValue = [](const std::string& o) {
            for (const char* name :
                 {"--size", "--scaling", "--aspect", "--volume", "--headless", "--frame-log", "--record", "--tone-log",
                  "--sound-log", "--replay"})
                if (o == name) return true;
            return false;
        };
        auto takesNoValue = [](const std::string& o) {
            for (const char* name : {"--fullscreen", "--window", "--mute", "--run-in-background", "--no-sound",
                                     "--strict", "--help", "-h", "--version", "-V"})
                if (o == name) return true;
            return false;
        };
        // Past this line the name is on one of the two lists, which is what lets the chains below
        // end in a plain else.
        if (!takesValue(option) && !takesNoValue(option))
            return usageError("unknown option '" + printableValue(option) + "'");
        if (takesValue(option)) {
            std::string v = value();
            // An empty value names nothing: no file, no size.
            if (missing || v.empty()) return usageError("option '" + option + "' needs a value");
            if (option == "--size") {
                // The assignment and the test are one step: an empty optional means the text was
                // refused.
                if (!(options.size = parseWindowSize(v)))
                    return badValue(v, "WIDTHxHEIGHT (at least 320x240)");
            } else if (option == "--scaling") {
                if (!(options.scaling = parseScaling(v))) return badValue(v, "sharp, integer or smooth");
            } else if (option == "--aspect") {
                if (!(options.aspect = parseAspect(v))) return badValue(v, "4:3 or square");
            } else if (option == "--volume") {
                // The test asks whether there is a number, not whether it is other than zero, so
                // --volume 0 is accepted.
                if (!(options.volume = parseVolume(v))) return badValue(v, "a whole number from 0 to 100");
            } else if (option == "--headless") {
                options.headlessScript = v;
            } else if (option == "--replay") {
                options.replay = v;
            } else if (option == "--frame-log") {
                options.frameLog = v;
            } else if (option == "--tone-log") {
                options.toneLog = v;
            } else if (option == "--sound-log") {
                options.soundLog = v;
            } else {
                options.record = v;
            }
            continue;
        }
        // A switch with a value, such as --mute=no, is refused, since ignoring the value would do
        // the opposite of what was asked.
        if (attached) return usageError("option '" + option + "' takes no value");
        if (option == "--fullscreen") {
            options.fullscreen = true;
        } else if (option == "--window") {
            // Storing false is not the same as storing nothing: it overrides a settings file that
            // asks for fullscreen.
            options.fullscreen = false;
        } else if (option == "--mute") {
            options.mute = true;
        } else if (option == "--run-in-background") {
            options.runInBackground = true;
        } else if (option == "--no-sound") {
            options.sound = false;
        } else if (option == "--strict") {
            options.strict = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else {
            options.version = true;
        }
    }
    // The options that clash are looked for only after the loop, so their order on the command
    // line does not matter. This also comes before the help or the version is printed.
    if (!options.replay.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --replay watches a recording in the window; --headless plays it without one\n",
                     info.name);
        return kUsageError;
    }
    if (!options.record.empty() && !options.replay.empty()) {
        std::fprintf(stderr, "%s: --record records a session in the window; a replay is a recording already\n",
                     info.name);
        return kUsageError;
    }
    // Strictness only decides whether the notes on a recording refuse it, so it needs a recording
    // to judge.
    if (options.strict && options.headlessScript.empty() && options.replay.empty()) {
        std::fprintf(stderr, "%s: --strict goes with --headless or --replay\n", info.name);
        return kUsageError;
    }
    if (!options.record.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --record records a session in the window; a headless run is a script already\n",
                     info.name);
        return kUsageError;
    }
    // The tone log of a headless run is named in its script, so a second name here would compete
    // with it. --frame-log has no such check, because both kinds of run take it.
    if (!options.toneLog.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --tone-log logs the tones of a window run; a script names its log with 'tones FILE'\n",
                     info.name);
        return kUsageError;
    }
    if (!options.soundLog.empty() && !options.headlessScript.empty()) {
        std::fprintf(stderr, "%s: --sound-log logs the sound device of a window run; a headless run has none\n",
                     info.name);
        return kUsageError;
    }
    return -1;
}

// Opens each of the standard descriptors that is closed on /dev/null, so
// that no file the program opens gets its number (the game's messages would
// land in a log); true when standard output was among them.
bool openClosedStandardDescriptors() {
    bool outputWasClosed = false;
    // The order from 0 upwards matters, since a new descriptor gets the lowest free number. With 0
    // and 2 closed, the first open gives 0 and the next gives 2; going downwards, the first would
    // give 0 while 2 was wanted.
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD only asks about the descriptor and changes nothing. EBADF is the one answer that
        // means it is closed.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one.
        if (openat(AT_FDCWD, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) continue;
        // This has to be remembered, because writes to /dev/null succeed and would hide that
        // nobody can read the output.
        if (fd == 1) outputWasClosed = true;
    }
    return outputWasClosed;
}

// The help or the version on standard output, which must take it whole.
int printed(const ProgramInfo& info, bool outputWasClosed, const char* what) {
    // printf may only have filled a buffer, so a full disk can first show at the flush. ferror
    // also catches a write that failed earlier.
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    // errno is read at once, before another call can change it, with a general input/output error
    // standing in when it is 0.
    const int failure = failed ? (errno != 0 ? errno : EIO) : 0;
    if (!failed && !outputWasClosed) return 0;
    std::fprintf(stderr, "%s: cannot write the %s: %s\n", info.name, what,
                 outputWasClosed ? "standard output is closed" : std::strerror(failure));
    return 1;
}

// A usage error when an output of the run would be written to a file the
// game reads.
bool outputsSpareTheInputs(const ProgramInfo& info, const GameInputs& inputs,
                           const std::vector<std::pair<std::string, std::string>>& outputs) {
    // Holds the paths already asked about, so each distinct path is checked once. An empty path is
    // an output that was not asked for and is passed over.
    std::set<std::string> looked;
    for (const auto& [what, path] : outputs) {
        // A script may name the same few files a million times.
        if (path.empty() || !looked.insert(path).second) continue;
        std::string input;
        if (!inputs.writtenBy(path, input)) continue;
        std::fprintf(stderr, "%s: %s %s would overwrite %s, which the game reads\n", info.name, what.c_str(),
                     printableValue(path, 200).c_str(), printableValue(input, 200).c_str());
        return false;
    }
    return true;
}

// The settings of a window run: the file's, with the command line's on top.
PlayerSettings settingsForRun(const PlayerSettings& fromFile, const Options& options) {
    // Works on a copy, because the caller also gives the file's own values to the keeper and those
    // must stay free of this run's options.
    PlayerSettings settings = fromFile;
    if (options.fullscreen) settings.fullscreen = *options.fullscreen;
    if (options.size) settings.windowSize = *options.size;
    if (options.scaling) settings.scaling = *options.scaling;
    if (options.aspect) settings.aspect = *options.aspect;
    if (options.volume) settings.volume = *options.volume;
    if (options.mute) settings.mute = true;
    // The option and the setting have opposite senses: running in the background means not pausing
    // there.
    if (options.runInBackground) settings.pauseInBackground = false;
    return settings;
}

// The notes on a recording, one line each, before it plays; with --strict
// the first refuses it.
bool notesAllowPlay(const ProgramInfo& info, const std::vector<RecordingNote>& notes, bool strict) {
    // Without strict every note is printed and play goes on. With it the loop ends at the first
    // note, so the later ones are not shown.
    for (const RecordingNote& note : notes) {
        std::fprintf(stderr, "%s: %s\n", info.name, note.said(strict).c_str());
        if (strict) return false;
    }
    return true;
}

// Goes from checks to effects: the script is loaded, its outputs are compared with the game's
// inputs, the current folder is looked at and the notes are told, and only then is the back end
// made and the folder filled. Returns null with status set when a step refuses.
std::unique_ptr<Backend> createHeadless(const Options& options, const ProgramInfo& info, int& status) {
    Script script;
    std::string error;
    if (!loadScriptFile(options.headlessScript, script, error, ScriptRules{info.name, info.dataFiles})) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        status = kUsageError;
        return nullptr;
    }
    // The script itself and the settings file count as inputs beside the data files of both games,
    // so a frame log aimed at the script is refused.
    const GameInputs inputs{{info.dataFiles, info.otherGamesFiles}, {options.headlessScript, settingsFilePath()}};
    std::vector<std::pair<std::string, std::string>> outputs{{"--frame-log", options.frameLog},
                                                             {"the tone log", script.toneLogPath}};
    // A script can name output files in its own events, so these join the list. Of its events,
    // only shots and cell dumps are added.
    for (const ScriptEvent& event : script.events) {
        if (event.kind == EventKind::Shot || event.kind == EventKind::Cells)
            outputs.emplace_back(event.kind == EventKind::Shot ? "the shot" : "the cell dump", script.text(event));
    }
    if (!outputsSpareTheInputs(info, inputs, outputs)) {
        status = kUsageError;
        return nullptr;
    }
    // A recording's files go into the folder, where none of their names is.
    const std::string shown = printableValue(options.headlessScript, 200);
    std::vector<RecordingNote> notes = recordingNotes(script, shown);
    // Filled by the check below and used only after the back end exists, which keeps looking at
    // the folder apart from writing to it. The notes are handed to that check too, so they are
    // judged after it.
    FolderSeeding seeding;
    if (!checkCurrentFolder(script, shown, info.builtInFiles, notes, seeding, error)) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        status = kUsageError;
        return nullptr;
    }
    if (!notesAllowPlay(info, notes, options.strict)) {
        status = kUsageError;
        return nullptr;
    }
    // The script is given away here and must not be read afterwards. The message below uses shown,
    // which was made earlier.
    auto backend = HeadlessBackend::create(std::move(script), options.frameLog, error);
    // The files go into the folder only for a run that starts.
    if (!backend || !seedCurrentFolder(seeding, shown, error)) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        // The script was accepted but the run could not be started, hence 1 and not the usage
        // status.
        status = 1;
        return nullptr;
    }
    return backend;
}

// The recording --replay watches, told of as --headless tells of it, and
// the files it carries put into folder, which the game then reads instead
// of the current folder. Null, with the status, when it cannot be watched.
std::shared_ptr<Script> loadReplay(const Options& options, const ProgramInfo& info, MemoryFolder& folder,
                                   int& status) {
    // Shared, because both the caller and the window's settings hold the script while it is
    // watched.
    auto script = std::make_shared<Script>();
    std::string error;
    if (!loadScriptFile(options.replay, *script, error, ScriptRules{info.name, info.dataFiles})) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        status = kUsageError;
        return nullptr;
    }
    const std::string shown = printableValue(options.replay, 200);
    std::vector<RecordingNote> notes = recordingNotes(*script, shown);
    // Here the carried files go to memory, so the current folder needs no check as it does for a
    // headless run. The folder belongs to the caller, since the game reads from it long after this
    // returns.
    seedMemoryFolder(*script, shown, info.builtInFiles, folder, notes);
    if (!notesAllowPlay(info, notes, options.strict)) {
        status = kUsageError;
        return nullptr;
    }
    return script;
}

// The locals declared here own everything the run uses, and the calls that install them pass plain
// pointers. Whatever is installed must therefore be taken out again before the end of this
// function.
int runToEnd(int argc, char** argv, const ProgramInfo& info, void (*gameMain)()) {
    // Must come before anything that opens a file or prints, since any file opened earlier could
    // already have taken a standard number.
    const bool outputWasClosed = openClosedStandardDescriptors();
    setSaveMessagesProgramName(info.name);
    // A fifo whose reader has gone fails its writes instead of ending the game.
    signal(SIGPIPE, SIG_IGN);
    Options options;
    int status = parseOptions(argc, argv, info, options);
    // Only -1 goes on from here; 0 and above would be exit statuses.
    if (status >= 0) return status;
    // Help is asked about first, so it wins when the version is wanted too.
    if (options.help) {
        printHelp(info);
        return printed(info, outputWasClosed, "help");
    }
    if (options.version) {
        std::printf("%s %s\n", info.name, KL_VERSION);
        return printed(info, outputWasClosed, "version");
    }
#ifdef _WIN32
    // The paths go in by address, so this stands before the check on the outputs, which then sees
    // them as this call leaves them.
    if (options.headlessScript.empty())
        playInGamesFolderWhenInstalled({&options.frameLog, &options.toneLog, &options.soundLog, &options.record});
#endif
    // A headless run makes this check in createHeadless, once its script is loaded and the outputs
    // named there are known. For a window run the watched recording counts as an input, so a log
    // cannot be written over it. --record brings a second file, the last picture, which is checked
    // as well.
    if (options.headlessScript.empty() &&
        !outputsSpareTheInputs(info,
                               GameInputs{{info.dataFiles, info.otherGamesFiles}, {options.replay, settingsFilePath()}},
                               {{"--frame-log", options.frameLog},
                                {"--tone-log", options.toneLog},
                                {"--sound-log", options.soundLog},
                                {"--record", options.record},
                                {"the recording's last picture",
                                 options.record.empty() ? std::string() : finalShotPath(options.record)}}))
        return kUsageError;

    resetMachine();
    // The keeper outlives the back end, which tells it of the last changes as it closes.
    std::unique_ptr<SettingsFileKeeper> keeper;
    std::unique_ptr<Backend> backend;
    // A watched replay reads its own files, and none of the player's.
    MemoryFolder replayFolder;
    std::shared_ptr<Script> replay;
    // status still holds the parser's -1 here; loadReplay sets it to an exit status before it
    // hands back null.
    if (!options.replay.empty() && !(replay = loadReplay(options, info, replayFolder, status))) return status;
    if (!options.headlessScript.empty()) {
        backend = createHeadless(options, info, status);
        // Ownership goes through this call, and the back end used from here on is the one it
        // returns.
        if (backend) backend = platformScriptedRun(std::move(backend));
    } else {
        // Only a window run has settings; a headless run is the same
        // everywhere, and a replay keeps nothing of the player's.
        PlayerSettings fromFile;
        // With an empty path no file is read and keeper stays null; the run then has the default
        // settings with the command line's on top.
        const std::string settingsPath = replay ? std::string() : settingsFilePath();
        if (!settingsPath.empty()) {
            std::string complaint;
            bool unreadable = false;
            // A complaint is only printed and the run goes on with the settings that were
            // returned, so a bad settings file does not stop the game.
            fromFile = readSettingsFile(settingsPath, complaint, &unreadable);
            if (!complaint.empty())
                std::fprintf(stderr, "%s: %s: %s\n", info.name, shownSettingsPath(settingsPath).c_str(),
                             complaint.c_str());
            // A file that could not be read was told of now, and once is enough.
            keeper = std::make_unique<SettingsFileKeeper>(info.name, settingsPath, fromFile, unreadable);
        }
        WindowSettings settings;
        settings.programName = info.name;
        settings.windowTitle = info.windowTitle;
        settings.iconRgba = info.iconRgba;
        settings.iconSide = info.iconSide;
        settings.player = settingsForRun(fromFile, options);
        settings.sound = options.sound;
        settings.frameLogPath = options.frameLog;
        settings.recordPath = options.record;
        settings.toneLogPath = options.toneLog;
        settings.soundLogPath = options.soundLog;
        // A borrowed pointer, null for a replay or when there is no settings path.
        settings.keeper = keeper.get();
        settings.files = {info.dataFiles, info.builtInFiles};
        settings.replay = replay;
        std::string error;
        backend = createWindowBackend(settings, error);
        if (!backend) {
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
            status = 1;
        }
    }
    if (!backend) return status;

    // From here to the matching call with null, the rest of the program reaches the back end
    // through this plain pointer.
    installBackend(backend.get());
    if (replay) useMemoryFolder(&replayFolder);
    // A game that simply returns has succeeded; only ProgramEnd brings another status.
    status = 0;
    try {
        // The game can stop at any depth by throwing ProgramEnd. Unwinding to this point lets the
        // closing steps below run, which leaving the process directly would skip.
        gameMain();
    } catch (const ProgramEnd& end) {
        status = end.exitStatus;
        if (!end.message.empty()) std::fprintf(stderr, "%s: %s\n", info.name, end.message.c_str());
    }
    // Called while the back end is still installed and a replay's folder is still in use; both are
    // taken away next.
    backend->programEnded();
    // replayFolder is declared after backend and so is destroyed before it. Clearing the pointer
    // here means nothing refers to the folder once it is gone.
    useMemoryFolder(nullptr);
    installBackend(nullptr);
    // A log that could not be written in full fails the run, as a shot does.
    std::string error;
    // The back end is no longer installed but still owned here, so its logs can be closed and
    // their failure can count in the status.
    if (!backend->closeLogs(error)) {
        if (!error.empty()) std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        // A failure the game has already reported is kept: status 3 stays 3, and only 0 becomes 1.
        if (status == 0) status = 1;
    }
    // Pushes out what the game printed before the caller goes on to programFinished.
    std::fflush(stdout);
    return status;
}

}  // namespace

// Keeps the run itself in a function of its own, so that the back end, the settings keeper and the
// replay are destroyed, in that function's order, before programFinished is called with the
// status.
int runProgram(int argc, char** argv, const ProgramInfo& info, void (*gameMain)()) {
#ifdef _WIN32
    // A named object lives until this function returns, so it lasts for as long as the run uses
    // argv.
    const Utf8Arguments utf8(argc, argv);
#endif
    const int status = runToEnd(argc, argv, info, gameMain);
    programFinished(status);
    return status;
}

}  // namespace host
