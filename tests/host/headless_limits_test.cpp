// SPDX-License-Identifier: GPL-3.0-or-later
// Headless runs at their edges: clock arithmetic exact up to the latest time a
// script may use, scripts that cannot be read or are too large, messages that
// stay one readable line, and logs that cannot be written.
#include "host/pc/bios_clock.h"
#include "host/headless/script.h"
#include "support/game_runner.h"
#include "support/tick_rule.h"
#include "support/watched_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

// Apart from the clock arithmetic, which is called directly, these tests run the games as child
// processes and judge them from outside by exit status, standard error and the files left behind.
// Status 2 stands for a command line or script refused, status 1 for an output that could not be
// written, and oneLineFrom checks the form of the message in both cases. The larger groups are
// tables: a struct holds one case, a fixture carries it, and INSTANTIATE_TEST_SUITE_P lists the
// cases and names each by its label. The fifo and pipe tests manage the child themselves, because
// the timing of opens, writes and closes is what they test.
extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro of its own, Clang through __has_feature. Either
// way this one name switches off the memory limits further down.
#define KL_LIMITS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The question stands in a nested #if because a preprocessor without __has_feature could not parse
// the call, even behind a && on the line above.
#define KL_LIMITS_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using test::Game;

// Counts line ends, so text after the last newline is not counted as a line.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

::testing::AssertionResult oneLineFrom(const char* program, const std::string& errors) {
    // The count comes first: with exactly one newline the text is not empty, so back() is defined.
    // The second half refuses text such as "a\nb", which has one newline but goes on after it.
    if (lines(errors) != 1 || errors.back() != '\n')
        return ::testing::AssertionFailure() << "not one line: " << errors;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    if (errors.rfind(std::string(program) + ": ", 0) != 0)
        return ::testing::AssertionFailure() << "not from " << program << ": " << errors;
    return ::testing::AssertionSuccess();
}

// ---- The clock

TEST(BiosClockArithmetic, ExactUpToTheLatestScriptTime) {
    // The start time of day adds up to a day to the script's own time, so the clock must hold for
    // the sum. The int64_t makes the product 64 bits wide: 86,400,000,000 does not fit in 32.
    const int64_t latest = host::kScriptLatestTimeUs + int64_t{86400} * 1000000;  // from 23:59:59.999999 on
    // The fixed times include both ends of the range, the last microsecond of a day (86399999999)
    // and two neighbours, 54925 and 54926.
    std::vector<int64_t> times = {0,        1,        54925,          54926,         86399999999,
                                  7686863000000,      7700000000000,  latest - 1,    latest};
    // The fixed seed gives the same times in every run, so a failure can be repeated.
    std::mt19937_64 random(15);
    // The remainder lies between 0 and latest - 1; latest itself is already in the fixed list.
    for (int k = 0; k < 2000; ++k) times.push_back(static_cast<int64_t>(random() % static_cast<uint64_t>(latest)));
    for (int64_t us : times) {
        // The expected tick comes from the test support's own rule, not from the clock under test.
        const uint64_t tick = test::ticksAtUs(us);
        // Ticks must fit in 32 bits over the whole range. This check is fatal, so the comparisons
        // below run only on a tick that does.
        ASSERT_LT(tick, uint64_t{1} << 32) << us;
        EXPECT_EQ(host::biosTickAt(us), tick) << us << " us";
        // The first microsecond after us that holds the next tick.
        const int64_t next = host::nextTickChangeAfter(us);
        // Three checks pin down one exact value: next lies after us, the tick has gone up by one
        // there, and one microsecond earlier it has not. If the change comes in the very next
        // microsecond, next - 1 is us itself.
        EXPECT_GT(next, us);
        EXPECT_EQ(test::ticksAtUs(next), tick + 1) << us << " us";
        EXPECT_EQ(test::ticksAtUs(next - 1), tick) << us << " us";
    }
}

struct LateStart {
    // Becomes part of the test's name, so it holds only letters, digits and underscores and
    // differs from the others in its table.
    const char* label;
    // The script time of the shot, in whole seconds; the keys before it come in the second just
    // before.
    int64_t seconds;
};

// GoogleTest finds this by argument lookup and prints the label in its reports. Without it a
// failing case would show as the raw bytes of the struct.
void PrintTo(const LateStart& c, std::ostream* out) { *out << c.label; }

class LateRun : public ::testing::TestWithParam<LateStart> {};

// The classic game's wait after its list jumps to the next event, so any
// virtual time is reached at once: a first run ends in the list, whose name
// entry and last wait end at the late time; a run started from the intro then
// shows its play screen.
TEST_P(LateRun, ClassicRunStartsAtAnyAcceptedTime) {
    test::ScratchDir dir;
    const int64_t late = GetParam().seconds;
    // The second argument is the rest of the line from the decimal point on: at(999, ".1 key x\n")
    // gives "at 999.1 key x\n".
    auto at = [](int64_t seconds, const char* tenths) { return "at " + std::to_string(seconds) + tenths; };
    // Starting one microsecond before midnight brings the clock to its largest value for a given
    // script time. For late = 1000 the events fall at 0.5, 999.0, 999.1, 999.2 and 1000.0, in
    // rising order as a script must have them.
    const std::string script = "start 23:59:59.999999\nat 0.5 key Enter\n" + at(late - 1, ".0 key Enter\n") +
                               at(late - 1, ".1 key x\n") + at(late - 1, ".2 key Enter\n") +
                               at(late, ".0 shot run.png\n");
    const test::RunResult result = test::runHeadless(Game::Classic, dir.path(), script);
    // Fatal, because without a good run there may be no picture to read.
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    const test::Shot run = test::readShot(dir / "run.png");
    EXPECT_EQ(run.width, 320) << "the intro is still shown";
    EXPECT_EQ(run.height, 200);
}

// 7700000 seconds are a little over 89 days. The last case puts its shot exactly on the latest
// second, which shows that the limit itself is still accepted.
INSTANTIATE_TEST_SUITE_P(Times, LateRun,
                         ::testing::Values(LateStart{"after_some_minutes", 1000},
                                           LateStart{"after_89_days", 7700000},
                                           LateStart{"at_the_latest_time", host::kScriptLatestSeconds}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(ScriptTimes, PastTheLatestIsAScriptError) {
    test::ScratchDir dir;
    for (const char* time : {"100000000.000001", "100000001", "999999999999999999999"}) {
        const test::RunResult result =
            test::runHeadless(Game::Classic, dir.path(), "at 1 close\nat 2 key a\nat " + std::string(time) + " shot late.png\n");
        EXPECT_EQ(result.exitStatus, 2) << time;
        EXPECT_TRUE(oneLineFrom("korvalinx-classic", result.errorOutput)) << time;
        EXPECT_NE(result.errorOutput.find("line 3: "), std::string::npos) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("100000000 s"), std::string::npos) << result.errorOutput;
        EXPECT_FALSE(fs::exists(dir / "late.png"));
    }
}

// ---- Scripts that cannot be read

struct Unreadable {
    const char* label;
    std::string scriptPath;  // relative to the run's folder
    // Root may read a file whatever its mode, so the permission case needs a run under an ordinary
    // user.
    bool asPlayer;
    // The system's own text for the error, which must reach the user beside the path.
    const char* why;
};

void PrintTo(const Unreadable& c, std::ostream* out) { *out << c.label; }

class UnreadableScript : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableScript, EndsWithStatusTwoAndSaysWhy) {
    test::PlayerFolder folder;
    fs::create_directory(folder / "a-folder");
    test::writeFile(folder / "secret.txt", "at 1 shot a.png\n");
    test::handToPlayer(folder / "secret.txt");
    // Mode 0200 leaves the owner the right to write but not to read, so owning the file does not
    // help.
    chmod((folder / "secret.txt").c_str(), 0200);
    const test::RunResult result =
        GetParam().asPlayer ? test::runProgramAsPlayer(Game::Korvalinx, folder.game(), {"--headless", GetParam().scriptPath})
                            : test::runProgram(Game::Korvalinx, folder.game(), {"--headless", GetParam().scriptPath});
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_TRUE(oneLineFrom("korvalinx", result.errorOutput));
    EXPECT_NE(result.errorOutput.find("cannot read the script " + GetParam().scriptPath), std::string::npos)
        << result.errorOutput;
    EXPECT_NE(result.errorOutput.find(GetParam().why), std::string::npos) << result.errorOutput;
}

// The cases fail at different steps. On Linux a folder and /proc/self/mem can be opened for
// reading and only the read fails, the latter because nothing is mapped at address 0. The other
// two already fail when opened.
INSTANTIATE_TEST_SUITE_P(
    Scripts, UnreadableScript,
    ::testing::Values(Unreadable{"folder", "a-folder", false, "Is a directory"},
                      Unreadable{"process_memory", "/proc/self/mem", false, "Input/output error"},
                      Unreadable{"no_read_permission", "secret.txt", true, "Permission denied"},
                      Unreadable{"missing", "nothing-here.txt", false, "No such file or directory"}),
    [](const auto& param) { return std::string(param.param.label); });

// A plain open of a fifo for reading blocks until somebody opens it for writing, and here nobody
// does. The program must give up by itself.
TEST(FifoScript, WithoutAWriterEndsInsteadOfWaitingForEver) {
    test::ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const auto started = std::chrono::steady_clock::now();
    const test::StartedProgram program = test::startProgram(Game::Korvalinx, dir.path(), {"--headless", "fifo"});
    // Fatal, because a pid of -1 further down would make kill signal every process it may reach
    // and waitpid take any child.
    ASSERT_GE(program.pid, 0);
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the test keeps its own time limit. A blocking
    // wait would hang together with the program.
    while (waitpid(program.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
            kill(program.pid, SIGKILL);
            // Collects the killed child and fills in status, which programResult needs below.
            waitpid(program.pid, &status, 0);
            // Records the failure without leaving the test, so the program's output is still
            // collected and shown.
            ADD_FAILURE() << "still waiting for the fifo after 60 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const test::RunResult result = test::programResult(program, status);
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_TRUE(oneLineFrom("korvalinx", result.errorOutput));
    EXPECT_NE(result.errorOutput.find("cannot read the script fifo"), std::string::npos) << result.errorOutput;
}

TEST(FifoScript, AWriterThatComesLateIsWaitedFor) {
    test::ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const test::StartedProgram program = test::startProgram(Game::Korvalinx, dir.path(), {"--headless", "fifo"});
    ASSERT_GE(program.pid, 0);
    // Gives the program time to reach the fifo while there is no writer yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        // This open waits in its turn until the program has the reading end open.
        const int fd = open((dir / "fifo").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string first = "at 0.5 key Down\n";
        const std::string second = "at 1 shot a.png\n";
        ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        // The pause leaves the fifo empty but still connected. The program must take that as a
        // gap, not as the end of the script.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
        // Closing the only writer is what marks the end of the script, so it has to come before
        // the waitpid below.
        close(fd);
    }
    int status = 0;
    waitpid(program.pid, &status, 0);
    const test::RunResult result = test::programResult(program, status);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(fs::exists(dir / "a.png"));
}

TEST(FifoScript, StandardInputFromAPipe) {
    test::ScratchDir dir;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's actions run in the order they are added. The change of folder makes the relative
    // name a.png land in the scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    // The child must not keep the writing end: as a writer to its own standard input it would
    // never see the end of the script.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn takes its arguments as pointers to non-const characters, so they live in named
    // strings that outlast the call.
    std::string exe = test::programPath(test::Game::Korvalinx);
    std::string option = "--headless";
    std::string path = "/dev/stdin";
    char* argv[] = {exe.data(), option.data(), path.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, not -1, hence the comparison with 0.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    const std::string script = "at 0.5 key Down\nat 1 shot a.png\n";
    ASSERT_EQ(write(pipeEnds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    // The parent holds the last writing end, so the script ends here. Waiting for the child first
    // would leave both sides waiting for each other.
    close(pipeEnds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::readFile(dir / "errors.txt");
    EXPECT_TRUE(fs::exists(dir / "a.png"));
}

// ---- Size

TEST(ScriptSize, EndlessInputEndsWithStatusTwo) {
    test::ScratchDir dir;
    const test::RunResult result = test::runProgram(Game::Korvalinx, dir.path(), {"--headless", "/dev/zero"});
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_TRUE(oneLineFrom("korvalinx", result.errorOutput));
    EXPECT_NE(result.errorOutput.find("line 1: the line is longer than 16 MiB"), std::string::npos)
        << result.errorOutput;
}

TEST(ScriptSize, LimitsOfScriptAndLine) {
    struct Case {
        const char* what;
        std::string script;
        const char* message;
    };
    // 64 lines of 1 MiB of comment make a script just past 64 MiB.
    const std::string mebibyteComment = "#" + std::string((size_t{1} << 20) - 2, 'x') + "\n";
    std::string tooLong;
    for (int k = 0; k < 64; ++k) tooLong += mebibyteComment;
    tooLong += "at 1 shot a.png\n";
    const Case cases[] = {
        {"a script past 64 MiB", tooLong, "line 65: the script is longer than 64 MiB"},
        {"a line past 16 MiB", "at 1 key a\nat 2 type " + std::string(16u << 20, 'b') + "\n",
         "line 2: the line is longer than 16 MiB"},
    };
    for (const Case& c : cases) {
        test::ScratchDir dir;
        const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), c.script);
        EXPECT_EQ(result.exitStatus, 2) << c.what;
        EXPECT_TRUE(oneLineFrom("korvalinx", result.errorOutput)) << c.what;
        EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << c.what << ": " << result.errorOutput;
        // The first script would have written this file, so its absence shows that nothing was
        // played.
        EXPECT_FALSE(fs::exists(dir / "a.png")) << c.what;
    }
}

// The resident memory a run takes beyond a run of a one-line script.
long memoryBeyondAnEmptyRunKib(Game game, const std::string& script, test::RunResult& result) {
    test::ScratchDir dir;
    test::MemoryTrace empty;
    // This run measures what the program needs for itself, so that only the cost of the script
    // remains after the subtraction.
    test::runHeadlessWatched(game, dir.path(), "at 1 shot empty.png\n", empty);
    // A missing baseline would count the whole program as the script's cost.
    EXPECT_GT(empty.highWaterKib, 0) << "no memory figure for the run";
    test::MemoryTrace trace;
    result = test::runHeadlessWatched(game, dir.path(), script, trace);
    return trace.highWaterKib - empty.highWaterKib;
}

TEST(ScriptSize, AMillionEventsRunInMemoryNearTheScriptsSize) {
    std::string script;
    // All events share one time, which is allowed: times may repeat but not go back. Each line
    // takes 13 to 15 bytes.
    for (int k = 0; k < 1000000; ++k) script += "at 1 mouse " + std::to_string(k % 640) + "\n";
    script += "at 2 shot end.png\n";
    test::RunResult result;
    const long extraKib = memoryBeyondAnEmptyRunKib(Game::Classic, script, result);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    const long scriptKib = static_cast<long>(script.size() / 1024);
#ifndef KL_LIMITS_SANITIZED  // shadow memory and the quarantine grow by design
    // The script is about 14480 KiB, so the limit leaves just under 30 bytes an event for its text
    // and its parsed form together.
    EXPECT_LT(extraKib, 2 * scriptKib) << "a script of " << scriptKib << " KiB took " << extraKib << " KiB more";
#endif
    // The figures go into the test report in every build, also where the limit above is not
    // checked.
    RecordProperty("script_kib", std::to_string(scriptKib));
    RecordProperty("extra_resident_kib", std::to_string(extraKib));
}

TEST(ScriptSize, ALongTypeLineTakesMemoryNearItsLength) {
    // 10 MiB of letters stay below the 16 MiB a line may have, so the script is accepted and
    // played.
    const std::string script = "at 0.5 type " + std::string(10u << 20, 'a') + "\nat 1 shot end.png\n";
    test::RunResult result;
    const long extraKib = memoryBeyondAnEmptyRunKib(Game::Korvalinx, script, result);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    const long scriptKib = static_cast<long>(script.size() / 1024);
#ifndef KL_LIMITS_SANITIZED
    // With a script of 10240 KiB the limit is 40960 KiB, about four bytes for each typed letter.
    EXPECT_LT(extraKib, 4 * scriptKib) << "a script of " << scriptKib << " KiB took " << extraKib << " KiB more";
#endif
    RecordProperty("script_kib", std::to_string(scriptKib));
    RecordProperty("extra_resident_kib", std::to_string(extraKib));
}

// ---- Messages

struct MessageCase {
    const char* label;
    std::string script;
    std::vector<std::string> shown;  // parts the message holds
    // Keeps a name of 100000 letters from being repeated in full: the message has to cut it.
    size_t longest;                  // the most bytes the message may have
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.label; }

class ScriptMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ScriptMessage, IsOneReadableLineNamingTheLine) {
    for (Game game : {Game::Korvalinx, Game::Classic}) {
        const char* program = game == Game::Korvalinx ? "korvalinx" : "korvalinx-classic";
        test::ScratchDir dir;
        const test::RunResult result = test::runHeadless(game, dir.path(), GetParam().script);
        EXPECT_EQ(result.exitStatus, 2) << program;
        EXPECT_TRUE(oneLineFrom(program, result.errorOutput));
        for (const std::string& part : GetParam().shown)
            EXPECT_NE(result.errorOutput.find(part), std::string::npos) << program << ": " << result.errorOutput;
        EXPECT_LE(result.errorOutput.size(), GetParam().longest) << result.errorOutput;
        // The cast matters where char is signed: the bytes of UTF-8 text above 0x7F would be
        // negative there and pass for control bytes.
        for (char c : result.errorOutput)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a control byte in " << result.errorOutput;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptMessage,
    ::testing::Values(
        MessageCase{"invalid_utf8", "at 1 key a\n# ok\nat 2 key \xC3\x28\n", {"line 3: not UTF-8 text"}, 200},
        MessageCase{"nul_in_a_key_name", std::string("at 1 key a\0b\n", 13), {"line 1: ", "'a\\x00b'"}, 200},
        MessageCase{"carriage_return_in_a_key_name", "at 1 key a\r\r\n", {"line 1: ", "'a\\x0D'"}, 200},
        MessageCase{"tab_and_escape", "at 1 key \x1b[A\n", {"'\\x1B[A'"}, 200},
        MessageCase{"huge_key_name", "at 1 key " + std::string(100000, 'k') + "\n",
                    {"line 1: unknown key 'kkkkkkkkkk", "k...'"}, 200},
        MessageCase{"huge_setting_name", std::string(100000, 's') + " 1\n", {"line 1: unknown setting 'sss", "s...'"},
                    200},
        MessageCase{"nul_in_a_shot_name", std::string("at 1 shot a\0b.png\n", 18),
                    {"line 1: a file name cannot hold a NUL byte"}, 200},
        MessageCase{"nul_in_a_cells_name", std::string("at 1 cells c\0.txt\n", 18),
                    {"line 1: a file name cannot hold a NUL byte"}, 200},
        MessageCase{"nul_in_the_tone_log_name", std::string("tones t\0.txt\nat 1 shot a.png\n", 28),
                    {"line 1: a file name cannot hold a NUL byte"}, 200},
        MessageCase{"bom_not_at_the_start", "at 1 key a\n\xEF\xBB\xBF" "at 2 key b\n", {"line 2: ", "'\\uFEFFat'"}, 200},
        MessageCase{"direction_override", "at 1 key \xE2\x80\xAE" "ab\n", {"'\\u202Eab'"}, 200}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(ScriptMessage, ByteOrderMarkAtTheStartIsSkipped) {
    for (Game game : {Game::Korvalinx, Game::Classic}) {
        test::ScratchDir dir;
        const test::RunResult result = test::runHeadless(game, dir.path(), "\xEF\xBB\xBF" "at 1 shot a.png\n");
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_TRUE(fs::exists(dir / "a.png"));
    }
}

// Every message a program gives starts with its name: usage, script, shot
// and log failures alike. A usage error adds the hint to --help on a line of
// its own.
TEST(ProgramMessages, StartWithTheProgramsName) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string script;  // written to script.txt when not empty
        int status;
        // True where the message has a second line with the hint; the other cases must give
        // exactly one line.
        bool usage;
    };
    // No case creates no-folder, so each output named in it fails. The \x01 in the unknown option
    // checks that a control byte from the command line is not passed through.
    const Case cases[] = {
        {"unknown option", {"--frobnicate\x01"}, "", 2, true},
        {"option without its value", {"--headless"}, "", 2, true},
        {"broken script", {"--headless", "script.txt"}, "at x key a\n", 2, false},
        {"missing script", {"--headless", "none.txt"}, "", 2, false},
        {"shot that cannot be written", {"--headless", "script.txt"}, "at 1 shot no-folder/a.png\n", 1, false},
        {"cells that cannot be written", {"--headless", "script.txt"}, "at 1 cells no-folder/c.txt\n", 1, false},
        {"tone log that cannot be made", {"--headless", "script.txt"}, "tones no-folder/t.txt\nat 1 key a\n", 1, false},
        {"frame log that cannot be made", {"--headless", "script.txt", "--frame-log", "no-folder/f.txt"},
         "at 1 key a\n", 1, false},
    };
    for (Game game : {Game::Korvalinx, Game::Classic}) {
        const std::string program = game == Game::Korvalinx ? "korvalinx" : "korvalinx-classic";
        for (const Case& c : cases) {
            // Outside text mode (the menu of korvalinx) cells write nothing.
            if (game == Game::Korvalinx && c.script.find("cells") != std::string::npos) continue;
            test::ScratchDir dir;
            if (!c.script.empty()) test::writeFile(dir / "script.txt", c.script);
            const test::RunResult result = test::runProgram(game, dir.path(), c.arguments);
            const std::string& said = result.errorOutput;
            EXPECT_EQ(result.exitStatus, c.status) << program << ", " << c.what;
            if (!c.usage) {
                EXPECT_TRUE(oneLineFrom(program.c_str(), said)) << program << ", " << c.what;
                continue;
            }
            const size_t firstEnd = said.find('\n');
            // Fatal, because the splits below need a real position: npos + 1 wraps round to 0.
            ASSERT_NE(firstEnd, std::string::npos) << program << ", " << c.what << ": " << said;
            // The newline is kept in the piece, since oneLineFrom asks for a line that is ended.
            EXPECT_TRUE(oneLineFrom(program.c_str(), said.substr(0, firstEnd + 1))) << program << ", " << c.what;
            // Compares all that is left, so nothing may follow the hint either.
            EXPECT_EQ(said.substr(firstEnd + 1), "Try '" + program + " --help'.\n") << program << ", " << c.what;
            EXPECT_EQ(said.find('\x01'), std::string::npos) << "a control byte in " << said;
        }
    }
}

// ---- Logs that cannot be written

struct LogCase {
    const char* label;
    std::string script;
    std::vector<std::string> options;
    // The path stands in it too, so the message must say both which log failed and where it was to
    // go.
    const char* names;  // what the message names
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.label; }

class UnwritableLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(UnwritableLog, EndsWithStatusOneAndOneLine) {
    test::ScratchDir dir;
    // /dev/full can be opened like any file, but each write to it fails for lack of space. The
    // failure therefore comes from writing the log, not from creating it.
    const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), GetParam().script, GetParam().options);
    EXPECT_EQ(result.exitStatus, 1) << "standard error: " << result.errorOutput;
    // One line even where a write fails in the middle of the run and the log still has to be
    // closed afterwards.
    EXPECT_TRUE(oneLineFrom("korvalinx", result.errorOutput));
    EXPECT_NE(result.errorOutput.find(GetParam().names), std::string::npos) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("No space left on device"), std::string::npos) << result.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Logs, UnwritableLog,
    ::testing::Values(
        // A short run: the lines wait in the buffer until the log is closed.
        LogCase{"tone_log_of_a_short_run", "tones /dev/full\nat 0.5 key Enter\nat 5 shot a.png\n", {},
                "cannot write the tone log /dev/full"},
        LogCase{"frame_log_of_a_short_run", "at 0.5 key Down\n", {"--frame-log", "/dev/full"},
                "cannot write the frame log /dev/full"},
        // A long run: the buffer fills and a write fails while it runs.
        LogCase{"frame_log_of_a_long_run", "at 600 key Down\nat 601 shot a.png\n", {"--frame-log", "/dev/full"},
                "cannot write the frame log /dev/full"}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
