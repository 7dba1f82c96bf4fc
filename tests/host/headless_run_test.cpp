// The rules of scripted runs as a caller sees them: exit status, messages,
// the PNG format of shots.
#include "support/game_runner.h"

#include <gtest/gtest.h>

namespace {

using test::Game;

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
    for (const char* file : {"a.png", "t.log", "r.txt", "r.png"}) EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(UsageError{"UnknownOption", {"--frobnicate"}, "--frobnicate"},
                    UsageError{"ToneLogWithoutFile", {"--tone-log"}, "--tone-log"},
                    UsageError{"ToneLogOfAScript", {"--headless", "s.txt", "--tone-log", "t.log"}, "tones FILE"},
                    UsageError{"RecordingOfAScript", {"--record", "r.txt", "--headless", "s.txt"}, "--record"}),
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
    ASSERT_EQ(shot.palette.size(), 768u);
    // 6-bit values v become (v * 255 + 31) / 63: 42 -> 170, 21 -> 85, 63 -> 255.
    const uint8_t expected[][3] = {{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {85, 255, 85}};
    const int entries[] = {0, 1, 2, 10};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[entries[k] * 3 + c], expected[k][c]) << entries[k];
    EXPECT_EQ(shot.palette[15 * 3], 255);
}

TEST(HeadlessRun, CloseEndsAtOnceAndCellsOutsideTextModeWriteNothing) {
    test::ScratchDir dir;
    auto result = test::runHeadless(Game::Korvalinx, dir.path(), "at 0.2 cells c.txt\nat 0.3 close\nat 0.4 shot a.png\n");
    EXPECT_EQ(result.exitStatus, 0) << "standard error: " << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

TEST(HeadlessRun, SameScriptSameScreen) {
    test::ScratchDir first, second;
    const std::string script = "start 08:15:00\nat 2 shot a.png\n";
    ASSERT_EQ(test::runHeadless(Game::Korvalinx, first.path(), script).exitStatus, 0);
    ASSERT_EQ(test::runHeadless(Game::Korvalinx, second.path(), script).exitStatus, 0);
    EXPECT_EQ(test::readFile(first / "a.png"), test::readFile(second / "a.png"));
}

}  // namespace
