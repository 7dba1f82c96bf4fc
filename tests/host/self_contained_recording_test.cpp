// SPDX-License-Identifier: GPL-3.0-or-later
// A recording carries the files its session started with: played headless
// in an empty folder, it puts them there and plays as the session did; a
// folder that holds other files of those names is left alone and the run is
// refused. A recording of another version, cut short or changed is told in
// one line and played, or refused with --strict.
#include "support/game_runner.h"
#include "support/recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using test::Game;

const std::string& kTable = test::tenPlaces();
const std::string& kRun = test::runToNameEntry();

// The table travels as its full bytes, the title as a digest only. A digest cannot restore a file,
// so the title's bytes must come from the build itself, and they do so only when its own picture
// has that digest.
std::string carriedAsRecorded() {
    return test::carriedWhole("korvalin.bst", kTable) + test::carriedByDigest("korvalin.ttl", test::ownTitlePicture());
}

// The undamaged recording that the other tests start from. Its start time is the one the
// hand-prepared run below gives in its own start line, so the clock cannot account for a
// difference between the two runs.
std::string korvalinxRecording() { return test::recording(Game::Korvalinx, carriedAsRecorded(), kRun, "09:30:00"); }

// The names in dir (script.txt, which runHeadless removes, aside).
std::vector<std::string> namesIn(const fs::path& dir) {
    // A directory iterator promises no order, so the names are sorted before the vectors are
    // compared.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SelfContainedRecording, PlaysInAnEmptyFolderAsBesideItsFiles) {
    test::ScratchDir empty;
    const test::RunResult seeded = test::runHeadless(Game::Korvalinx, empty.path(), korvalinxRecording());
    ASSERT_EQ(seeded.exitStatus, 0) << seeded.errorOutput;
    EXPECT_EQ(seeded.errorOutput, "");
    EXPECT_EQ(test::readFile(empty / "korvalin.ttl"), test::ownTitlePicture());
    // 0x94 is ö in the DOS code page 437, so the search is for the bytes of the file and not for
    // UTF-8. The hex escape ends at the r, which is no hex digit.
    EXPECT_NE(test::readFile(empty / "korvalin.bst").find("J\x94rg     \",17"), std::string::npos)
        << test::readFile(empty / "korvalin.bst");

    // The same events in a folder prepared by hand, as an earlier recording
    // was played: the same pictures, the same table.
    test::ScratchDir prepared;
    test::writeFile(prepared / "korvalin.bst", kTable);
    test::writeFile(prepared / "korvalin.ttl", test::ownTitlePicture());
    // This script has a start line and the events but carries no files, so the run depends on the
    // two files written above.
    const test::RunResult byHand = test::runHeadless(Game::Korvalinx, prepared.path(), "start 09:30:00\n" + kRun);
    ASSERT_EQ(byHand.exitStatus, 0) << byHand.errorOutput;
    EXPECT_EQ(namesIn(empty.path()), namesIn(prepared.path()));
    // The pictures are compared as PNG bytes, which is stricter than comparing what they show: a
    // change in encoding on one side would fail here too.
    for (const char* name : {"korvalin.bst", "run-start.png", "menu.png", "table.png"})
        EXPECT_EQ(test::readFile(empty / name), test::readFile(prepared / name)) << name;
}

TEST(SelfContainedRecording, AFolderWithTheSameFilesInAnySpellingIsFine) {
    test::ScratchDir dir;
    // Only the spelling differs from the carried name; the bytes are the same, so the file counts
    // as the session's own and the run may go on.
    test::writeFile(dir / "KORVALIN.BST", kTable);
    test::writeFile(dir / "korvalin.ttl", test::ownTitlePicture());
    const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), korvalinxRecording());
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "");
    // The table keeps its DOS name; no second one is put beside it.
    EXPECT_FALSE(fs::exists(dir / "korvalin.bst"));
    // The run must have written its result through the existing capital spelling.
    EXPECT_NE(test::readFile(dir / "KORVALIN.BST").find("J\x94rg"), std::string::npos);
}

struct FolderCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string recordingFiles;
    // 2 when the folder's files conflict with the recording, 1 when a carried file cannot be
    // written.
    int status;
    const char* said;  // the one line, after "korvalinx: "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class FolderHoldingOtherFiles : public testing::TestWithParam<FolderCase> {};

const char* const kRefused = "play script.txt in an empty folder, or watch it with --replay\n";

// The capitals case differs from the carried table by one byte at its end, so comparing a common
// prefix would not be enough, and the message has to use the folder's spelling. The title the
// session had not is refused although its bytes are this build's own, because the recording states
// that there was none. A directory under the table's name is no file to compare; it fails later,
// when the table is to be put there, hence status 1 and another message.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderHoldingOtherFiles,
    testing::Values(
        FolderCase{"AnotherTable", [](const fs::path& d) { test::writeFile(d / "korvalin.bst", "\"Eva       \",1\r\n"); },
                   carriedAsRecorded(), 2, "the folder holds korvalin.bst, and not the one the recorded session had: "},
        FolderCase{"AnotherTableInCapitals",
                   [](const fs::path& d) { test::writeFile(d / "KORVALIN.BST", kTable + "x"); }, carriedAsRecorded(), 2,
                   "the folder holds KORVALIN.BST, and not the one the recorded session had: "},
        FolderCase{"AnotherTitle", [](const fs::path& d) { test::writeFile(d / "korvalin.ttl", "\xFD\x01"); },
                   carriedAsRecorded(), 2, "the folder holds korvalin.ttl, and not the one the recorded session had: "},
        FolderCase{"ATitleTheSessionHadNot",
                   [](const fs::path& d) { test::writeFile(d / "korvalin.ttl", test::ownTitlePicture()); },
                   test::carriedWhole("korvalin.bst", kTable) + test::carriedNone("korvalin.ttl"), 2,
                   "the folder holds korvalin.ttl, which the recorded session did not have: "},
        FolderCase{"AFolderInTheTablesPlace", [](const fs::path& d) { fs::create_directory(d / "korvalin.bst"); },
                   carriedAsRecorded(), 1, "cannot put korvalin.bst in place for script.txt: "}),
    [](const testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

TEST_P(FolderHoldingOtherFiles, IsLeftAloneAndTheRunRefused) {
    const FolderCase& c = GetParam();
    test::ScratchDir dir;
    c.prepare(dir.path());
    // Taken after prepare and before the run, so it holds just what the case put there.
    const auto before = namesIn(dir.path());
    std::map<std::string, std::string> bytesBefore;
    // One case makes a directory called korvalin.bst, which has no bytes to read.
    for (const auto& name : before)
        if (fs::is_regular_file(dir / name)) bytesBefore[name] = test::readFile(dir / name);
    const test::RunResult result =
        test::runHeadless(Game::Korvalinx, dir.path(), test::recording(Game::Korvalinx, c.recordingFiles, kRun));
    EXPECT_EQ(result.exitStatus, c.status) << result.errorOutput;
    // rfind from position 0 can match only at the start, so this tests for a prefix; what follows
    // it is left open.
    EXPECT_EQ(result.errorOutput.rfind(std::string("korvalinx: ") + c.said, 0), 0u) << result.errorOutput;
    // The first newline must be the last character. Empty output would pass here, as both sides
    // become npos, but the prefix check above fails on it.
    EXPECT_EQ(result.errorOutput.find('\n'), result.errorOutput.size() - 1) << "not one line: " << result.errorOutput;
    if (c.status == 2) {
        EXPECT_NE(result.errorOutput.find(kRefused), std::string::npos) << result.errorOutput;
    }
    // Nothing ran: no shot, nothing put beside, nothing changed.
    EXPECT_EQ(namesIn(dir.path()), before);
    for (const auto& [name, bytes] : bytesBefore) EXPECT_EQ(test::readFile(dir / name), bytes) << name;
}

struct NoteCase {
    const char* name;
    std::string recording;
    // Both tests below expect this text: followed by the consequence when the recording plays, and
    // by the refusal under --strict.
    const char* fact;  // after "korvalinx: script.txt "
    const char* consequence;
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.name; }

// Two tests share this fixture, so the four cases make eight runs.
class RecordingNotes : public testing::TestWithParam<NoteCase> {};

// The line goes in after the end line's digest was made, so the digest no longer fits while the
// script stays playable. The searched event must exist in the run: otherwise find gives npos and
// insert throws.
std::string changedRecording() {
    std::string text = korvalinxRecording();
    text.insert(text.find("at 16.5 key n"), "at 12.5 shot added.png\n");
    return text;
}

// Each case departs from a whole recording in one respect only, because the tests compare the
// complete error output and a second note would fail them. That is why the recording of the other
// version gets an end line, and the one cut short bears the current version.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingNotes,
    testing::Values(
        NoteCase{"AnotherVersion",
                 test::withEndLine(test::recordingWithoutEnd(Game::Korvalinx, "0.9.0", carriedAsRecorded(), kRun)),
                 "was recorded by korvalinx 0.9.0; this is " KL_VERSION, "it may play differently"},
        NoteCase{"CutShort", test::recordingWithoutEnd(Game::Korvalinx, KL_VERSION, carriedAsRecorded(), kRun),
                 "has no end line, so it was cut short", "it plays up to its last line"},
        NoteCase{"Changed", changedRecording(),
                 "does not match the digest of its end line, so it was changed or damaged", "it plays as it is"},
        NoteCase{"ATitleOfAnotherBuild",
                 test::recording(Game::Korvalinx,
                                 test::carriedWhole("korvalin.bst", kTable) +
                                     test::carriedByDigest("korvalin.ttl", "another build's title"),
                                 kRun),
                 "carries korvalin.ttl by its digest only, and this build has no korvalin.ttl of that digest",
                 "it plays without it"}),
    [](const testing::TestParamInfo<NoteCase>& param) { return std::string(param.param.name); });

TEST_P(RecordingNotes, AreToldInOneLineAndTheRecordingPlays) {
    const NoteCase& c = GetParam();
    test::ScratchDir dir;
    const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), c.recording);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    // A note is no failure: the line goes to the error output while the exit status stays 0.
    EXPECT_EQ(result.errorOutput, std::string("korvalinx: script.txt ") + c.fact + ": " + c.consequence + "\n");
    EXPECT_TRUE(fs::exists(dir / "table.png")) << "the recording did not play to its end";
    EXPECT_NE(test::readFile(dir / "korvalin.bst").find("J\x94rg"), std::string::npos);
}

TEST_P(RecordingNotes, AreRefusedWithStrict) {
    const NoteCase& c = GetParam();
    test::ScratchDir dir;
    const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), c.recording, {"--strict"});
    EXPECT_EQ(result.exitStatus, 2) << result.errorOutput;
    EXPECT_EQ(result.errorOutput, std::string("korvalinx: script.txt ") + c.fact + "; --strict refuses it\n");
    // The refusal has to come before the carried files are put in place, or korvalin.bst would be
    // found here.
    EXPECT_TRUE(namesIn(dir.path()).empty()) << "something was written";
}

// The counterpart to the refusals: without a fact to report, --strict changes neither status nor
// output.
TEST(SelfContainedRecording, StrictPassesARecordingThatIsWhole) {
    test::ScratchDir dir;
    const test::RunResult result = test::runHeadless(Game::Korvalinx, dir.path(), korvalinxRecording(), {"--strict"});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "");
}

TEST(SelfContainedRecording, OfTheOtherProgramIsAScriptError) {
    test::ScratchDir dir;
    // The folder holds the same table that the recording carries, so a conflict of files cannot be
    // what stops the run.
    test::writeFile(dir / "korvalin.bst", kTable);
    const test::RunResult result = test::runHeadless(Game::Classic, dir.path(), korvalinxRecording());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errorOutput, "korvalinx-classic: script.txt: line 2: the recording is of korvalinx, not of "
                                  "korvalinx-classic\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"korvalin.bst"});
    EXPECT_EQ(test::readFile(dir / "korvalin.bst"), kTable);
}

TEST(SelfContainedRecording, CarryingAFileTheProgramDoesNotReadIsAScriptError) {
    test::ScratchDir dir;
    const test::RunResult result = test::runHeadless(
        Game::Korvalinx, dir.path(), test::recording(Game::Korvalinx, test::carriedWhole("korva.bst", "Eva\r\n"), kRun));
    EXPECT_EQ(result.exitStatus, 2);
    // The line number follows from the layout that test::recording writes: a line added ahead of
    // the carried files shifts it.
    EXPECT_EQ(result.errorOutput, "korvalinx: script.txt: line 6: korvalinx reads no file korva.bst\n");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(SelfContainedRecording, StrictGoesOnlyWithAReplay) {
    test::ScratchDir dir;
    // Started through runProgram, with --strict as the sole argument given here and no recording
    // to apply it to.
    const test::RunResult result = test::runProgram(Game::Korvalinx, dir.path(), {"--strict"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errorOutput, "korvalinx: --strict goes with --headless or --replay\n");
}

}  // namespace
