// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of scripted runs as a caller sees them: exit status, messages,
// the PNG format of shots, and outputs that never replace what the game
// reads, never leave a cut file and never block.
#include "support/file_size_limit.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using test::Game;

// Every line a program said is one of its own: nothing in a value broke it.
::testing::AssertionResult linesAreItsOwn(const std::string& said) {
    size_t start = 0;
    while (start < said.size()) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        const std::string line = said.substr(start, end - start);
        if (line.rfind("korvalinx: ", 0) != 0 && line.rfind("Try ", 0) != 0)
            return ::testing::AssertionFailure() << "a line not its own: " << line;
        if (line.size() > 300) return ::testing::AssertionFailure() << "a line of " << line.size() << " bytes";
        start = end + 1;
    }
    return ::testing::AssertionSuccess();
}

// Runs the shell command in dir; its exit status.
int shellStatus(const fs::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HeadlessRun, ScriptErrorStopsBeforeStartWithStatusTwo) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 1 shot a.png\nat 0.5 key Up\n");
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("line 2"), std::string::npos) << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

TEST(HeadlessRun, MissingScriptIsAnError) {
    test::ScratchDir dir;
    auto result = test::runProgram(Game::Korvalinx, dir.path(), {"--headless", "nothing-here.txt"});
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("nothing-here.txt"), std::string::npos) << "standard error: " << result.errorOutput;
}

TEST(HeadlessRun, UnwritableShotEndsWithStatusOne) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 1 shot no-such-folder/a.png\nat 2 shot b.png\n");
    EXPECT_EQ(result.exitStatus, 1) << "standard error: " << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("no-such-folder/a.png"), std::string::npos) << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(dir / "b.png"));
}

// One bad command line. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct UsageError {
    const char* name;
    std::vector<std::string> arguments;
    const char* named;  // what the message must name
};

void PrintTo(const UsageError& c, std::ostream* out) { *out << c.name; }

class CommandLine : public testing::TestWithParam<UsageError> {};

// Status 2 before anything starts, nothing written: the window's logs and
// recording are no options of a scripted run, which has its own.
TEST_P(CommandLine, UsageErrorEndsWithStatusTwo) {
    test::ScratchDir dir;
    test::writeFile(dir / "s.txt", "at 1 shot a.png\n");
    auto result = test::runProgram(Game::Korvalinx, dir.path(), GetParam().arguments);
    EXPECT_EQ(result.exitStatus, 2) << "standard error: " << result.errorOutput;
    EXPECT_NE(result.errorOutput.find(GetParam().named), std::string::npos) << result.errorOutput;
    EXPECT_TRUE(linesAreItsOwn(result.errorOutput));
    for (const char* file : {"a.png", "t.log", "r.txt", "r.png", "korvalin.bst"})
        EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
    EXPECT_EQ(test::readFile(dir / "s.txt"), "at 1 shot a.png\n") << "the script was written";
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(UsageError{"UnknownOption", {"--frobnicate"}, "--frobnicate"},
                    UsageError{"ToneLogWithoutFile", {"--tone-log"}, "--tone-log"},
                    UsageError{"ToneLogOfAScript", {"--headless", "s.txt", "--tone-log", "t.log"}, "tones FILE"},
                    UsageError{"RecordingOfAScript", {"--record", "r.txt", "--headless", "s.txt"}, "--record"},
                    UsageError{"SoundLogOfAScript", {"--headless", "s.txt", "--sound-log", "t.log"}, "--sound-log"},
                    // An unknown name is named as such, escaped and cut.
                    UsageError{"UnknownOptionWithAValue", {"--sise=960x720"}, "unknown option '--sise'"},
                    UsageError{"UnknownNameWithALineEnd", {"--x\nkorvalinx: all is well=1"}, "unknown option '--x\\x0"},
                    UsageError{"UnknownLongName", {"--" + std::string(3000, 'y')}, "unknown option '--yyy"},
                    // An empty value is no value, whichever way it is given.
                    UsageError{"EmptyScript", {"--headless", ""}, "option '--headless' needs a value"},
                    UsageError{"EmptyAttachedScript", {"--headless="}, "option '--headless' needs a value"},
                    UsageError{"EmptyRecording", {"--record="}, "option '--record' needs a value"},
                    UsageError{"EmptyToneLog", {"--tone-log="}, "option '--tone-log' needs a value"},
                    UsageError{"EmptyFrameLog", {"--frame-log", ""}, "option '--frame-log' needs a value"},
                    UsageError{"EmptySize", {"--size="}, "option '--size' needs a value"},
                    // No output on a file the game reads, in any spelling.
                    UsageError{"RecordingOnTheTable", {"--record", "korvalin.bst"}, "korvalin.bst, which the game reads"},
                    UsageError{"ToneLogOnTheTitle", {"--tone-log", "./KORVALIN.TTL"}, "korvalin.ttl, which the game reads"},
                    UsageError{"FrameLogOnTheScript", {"--headless", "s.txt", "--frame-log", "s.txt"},
                               "s.txt, which the game reads"}),
    [](const testing::TestParamInfo<UsageError>& param) { return std::string(param.param.name); });

TEST(HeadlessRun, ShotIsAnIndexedPngWithTheWidenedPalette) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 0.5 shot a.png\n");
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    test::Shot shot = test::readShot(dir / "a.png");
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    EXPECT_EQ(shot.colourType, 3);
    EXPECT_EQ(shot.bitDepth, 8);
    EXPECT_EQ(shot.interlace, 0);
    // 256 entries of three bytes. The checks below index into the palette, so a wrong size has to
    // stop the test here.
    ASSERT_EQ(shot.palette.size(), 768u);
    // 6-bit values v become (v * 255 + 31) / 63: 42 -> 170, 21 -> 85, 63 -> 255.
    const uint8_t expected[][3] = {{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {85, 255, 85}};
    const int entries[] = {0, 1, 2, 10};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[entries[k] * 3 + c], expected[k][c]) << entries[k];
    // Full intensity must reach 255; shifting 63 left by two bits would give only 252.
    EXPECT_EQ(shot.palette[15 * 3], 255);
}

TEST(HeadlessRun, CloseEndsAtOnceAndCellsOutsideTextModeWriteNothing) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 0.2 cells c.txt\nat 0.3 close\nat 0.4 shot a.png\n");
    EXPECT_EQ(result.exitStatus, 0) << "standard error: " << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

// The start line fixes the time of day, so the real clock cannot make the two runs differ.
TEST(HeadlessRun, SameScriptSameScreen) {
    test::ScratchDir first, second;
    const std::string script = "start 08:15:00\nat 2 shot a.png\n";
    ASSERT_EQ(test::runHeadless(Game::Korvalinx, first.path(), script).exitStatus, 0);
    ASSERT_EQ(test::runHeadless(Game::Korvalinx, second.path(), script).exitStatus, 0);
    EXPECT_EQ(test::readFile(first / "a.png"), test::readFile(second / "a.png"));
}

// Outputs a script names on what the game reads: a usage error before the
// start, the files as they were.
TEST(HeadlessRun, ScriptOutputsOnTheGamesFilesAreUsageErrors) {
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"a shot on the table", "at 1 shot korvalin.bst\n"},
        {"a shot on the table in capitals", "at 1 shot KORVALIN.BST\n"},
        {"a cell dump on the script", "at 1 cells script.txt\n"},
        {"the tone log on the title picture", "tones korvalin.ttl\nat 1 key a\n"},
        {"a shot through a link to the table", "at 1 shot link.png\n"},
    };
    for (const auto& c : cases) {
        test::ScratchDir dir;
        test::writeFile(dir / "korvalin.bst", "\"Anna      \",95\r\n");
        fs::create_symlink("korvalin.bst", dir / "link.png");
        auto result = test::runHeadless(Game::Korvalinx, dir.path(), c.script);
        EXPECT_EQ(result.exitStatus, 2) << c.what << ": " << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("which the game reads"), std::string::npos) << c.what << result.errorOutput;
        EXPECT_EQ(test::readFile(dir / "korvalin.bst"), "\"Anna      \",95\r\n") << c.what;
        EXPECT_FALSE(fs::exists(dir / "korvalin.ttl")) << c.what;
    }
}

// Both games keep their tables in one folder, and the settings file is
// theirs too: no output of either game may take the place of any of them, in
// any spelling, through a link, or before the file exists. A usage error,
// and every file as it was.
TEST(GameFilesGuard, NoOutputTakesThePlaceOfEitherGamesFilesOrTheSettings) {
    const struct {
        const char* what;
        Game game;
        std::vector<std::string> arguments;  // s.txt is the script
        std::string script;
    } cases[] = {
        {"a shot on the other game's table", Game::Korvalinx, {"--headless", "s.txt"}, "at 0.5 shot korva.bst\n"},
        {"the frame log on it in capitals", Game::Korvalinx, {"--headless", "s.txt", "--frame-log", "KORVA.BST"}, ""},
        {"the tone log on korvalinx's table", Game::Classic, {"--headless", "s.txt"}, "tones korvalin.bst\nat 1 key a\n"},
        {"a shot on the title picture", Game::Classic, {"--headless", "s.txt"}, "at 1 shot Korvalin.Ttl\n"},
        {"a shot through a link to a table not made yet", Game::Korvalinx, {"--headless", "s.txt"},
         "at 1 shot ahead.png\n"},
        {"a shot through a link to the folder", Game::Classic, {"--headless", "s.txt"}, "at 1 shot here/korva.bst\n"},
        {"the frame log on the settings file", Game::Korvalinx,
         {"--headless", "s.txt", "--frame-log", "config/korvalinx/settings.conf"}, ""},
        {"the frame log on it by another way", Game::Classic,
         {"--headless", "s.txt", "--frame-log", "config/./korvalinx//SETTINGS.CONF"}, ""},
        {"the frame log through a link to it", Game::Classic, {"--headless", "s.txt", "--frame-log", "mine.conf"}, ""},
        {"the frame log on a hard link to it", Game::Korvalinx, {"--headless", "s.txt", "--frame-log", "hard.conf"}, ""},
        {"the window's recording on it", Game::Korvalinx, {"--record", "config/korvalinx/settings.conf"}, ""},
    };
    for (const auto& c : cases) {
        test::ScratchDir dir;
        const std::string table = "\"Anna      \",95\r\n";
        const std::string list = "Anna\r\n 5 \r\n";
        const std::string settings = "# mine\nvolume = 50\n";
        test::writeFile(dir / "korvalin.bst", table);
        test::writeFile(dir / "korva.bst", list);
        fs::create_directories(dir / "config/korvalinx");
        test::writeFile(dir / "config/korvalinx/settings.conf", settings);
        fs::create_symlink("korvalin.ttl", dir / "ahead.png");
        fs::create_symlink(".", dir / "here");
        fs::create_symlink("config/korvalinx/settings.conf", dir / "mine.conf");
        fs::create_hard_link(dir / "config/korvalinx/settings.conf", dir / "hard.conf");
        test::writeFile(dir / "s.txt", c.script.empty() ? "at 1 key a\n" : c.script);
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        const auto result = test::runProgram(c.game, dir.path(), c.arguments);
        unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(result.exitStatus, 2) << c.what << ": " << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("which the game reads"), std::string::npos) << c.what << result.errorOutput;
        EXPECT_EQ(test::readFile(dir / "korvalin.bst"), table) << c.what;
        EXPECT_EQ(test::readFile(dir / "korva.bst"), list) << c.what;
        EXPECT_EQ(test::readFile(dir / "config/korvalinx/settings.conf"), settings) << c.what;
        EXPECT_FALSE(fs::exists(dir / "korvalin.ttl")) << c.what;
    }
}

// A shot or cell dump that meets a full disk: status 1, the reason said, and
// the older file of that name whole, with nothing beside it.
TEST(HeadlessRun, OutputThatMeetsAFullDiskLeavesTheOldFileWhole) {
    const struct {
        Game game;
        const char* script;
        const char* file;
    } cases[] = {
        {Game::Korvalinx, "at 1 shot old.png\n", "old.png"},
        {Game::Classic, "at 1 cells old.txt\n", "old.txt"},
        {Game::Korvalinx, "tones old.txt\nat 0.5 key Enter\nat 40 key Esc\n", "old.txt"},
    };
    for (const auto& c : cases) {
        test::ScratchDir dir;
        test::writeFile(dir / c.file, "older");
        test::RunResult result;
        {
            // Shots, dumps and a run's tone log all pass 1000 bytes.
            test::FileSizeLimit limit(1000);
            result = test::runHeadless(c.game, dir.path(), c.script);
        }
        EXPECT_EQ(result.exitStatus, 1) << c.script << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("File too large"), std::string::npos) << c.script << result.errorOutput;
        EXPECT_EQ(test::readFile(dir / c.file), "older") << c.script;
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().extension() == ".tmp";
        EXPECT_EQ(files, 0u) << c.script;
    }
}

// A shot named by a link goes where the link leads, made there if need be;
// the link stays.
TEST(HeadlessRun, ShotThroughALinkIsWrittenWhereItLeads) {
    test::ScratchDir dir;
    fs::create_directory(dir / "shots");
    fs::create_symlink("shots/new.png", dir / "new.png");
    test::writeFile(dir / "shots" / "old.png", "older");
    fs::create_symlink("shots/old.png", dir / "old.png");
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 0.5 shot new.png\nat 0.6 shot old.png\n");
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(fs::is_symlink(dir / "new.png"));
    EXPECT_TRUE(fs::is_symlink(dir / "old.png"));
    EXPECT_EQ(test::readShot(dir / "shots" / "new.png").width, 320);
    EXPECT_EQ(test::readShot(dir / "shots" / "old.png").width, 320);
}

// Standard output that cannot take the text, standard error closed while a
// log is kept: every failure is said where it belongs, or at least in the
// status, and never lands in a log.
TEST(HeadlessRun, StandardDescriptorsFullOrClosed) {
    test::ScratchDir dir;
    const std::string exe = std::string("'") + test::programPath(test::Game::Korvalinx) + "'";
    EXPECT_EQ(shellStatus(dir.path(), exe + " --help >/dev/full 2>said.txt"), 1);
    EXPECT_NE(test::readFile(dir / "said.txt").find("cannot write the help: No space left on device"),
              std::string::npos);
    EXPECT_EQ(shellStatus(dir.path(), exe + " --version >&- 2>said.txt"), 1);
    EXPECT_NE(test::readFile(dir / "said.txt").find("cannot write the version"), std::string::npos);
    EXPECT_EQ(shellStatus(dir.path(), exe + " --version >/dev/null"), 0);

    test::writeFile(dir / "s.txt", "tones t.log\nat 0.5 key Enter\nat 3 shot missing/a.png\n");
    EXPECT_EQ(shellStatus(dir.path(), exe + " --headless s.txt 2>&-"), 1);
    for (const std::string& line : test::readLines(dir / "t.log")) {
        EXPECT_TRUE(!line.empty() && line.find_first_not_of("0123456789 ") == std::string::npos)
            << "not a tone: " << line;
    }
}

}  // namespace
