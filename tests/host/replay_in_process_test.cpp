// SPDX-License-Identifier: GPL-3.0-or-later
// A recording replayed in process on a memory folder, as a server replays
// submitted runs: the same status, saves, files and outputs as the
// recording played with --headless in an empty folder, for both games; the
// notes on the recording and its refusal with strict; and nothing of the
// current folder read or written, whatever the script names. Each replay
// runs in a fresh child process, as the server runs it.
#include "classic/program_info.h"
#include "host/recording/replay_in_process.h"
#include "program_info.h"
#include "support/game_runner.h"
#include "support/recordings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using host::NamedBytes;
using host::ReplayResult;
using test::Game;

// ---- The result, through a pipe from the child ------------------------------

void putWord(std::string& out, const std::string& word) {
    // The length goes first, as eight raw bytes in the machine's own byte order. That is enough
    // because the writer is a fork of the reader. With the length known, a word may hold any
    // bytes, zeros and line breaks too: "Anna" takes 8 + 4 = 12 bytes.
    const uint64_t size = word.size();
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out += word;
}

// Takes one word off the front of in, the reverse of putWord. It gives false when the length or
// the bytes it promises are not all there. The length may then already be gone from in, so a
// caller has to stop at the first false.
bool takeWord(std::string_view& in, std::string& word) {
    uint64_t size = 0;
    if (in.size() < sizeof size) return false;
    // Copied instead of read through a cast, since the words before it may leave this length at an
    // address not aligned for a uint64_t.
    std::memcpy(&size, in.data(), sizeof size);
    in.remove_prefix(sizeof size);
    if (in.size() < size) return false;
    word.assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

// Lays the result out as a flat row of words: status, end time, the messages after their count,
// then three lists, each a count followed by pairs of name and bytes. decoded reads the same order
// without any labels, so a field added here has to be added there at the same place.
std::string encoded(const ReplayResult& result) {
    std::string out;
    putWord(out, std::to_string(result.exitStatus));
    putWord(out, std::to_string(result.endTimeUs));
    putWord(out, std::to_string(result.messages.size()));
    for (const std::string& message : result.messages) putWord(out, message);
    for (const auto* list : {&result.finalFiles, &result.saves, &result.outputs}) {
        putWord(out, std::to_string(list->size()));
        for (const NamedBytes& file : *list) {
            putWord(out, file.name);
            putWord(out, file.bytes);
        }
    }
    return out;
}

// Appends to the lists of result, so it expects them empty. On false, result keeps whatever was
// read up to the break. A count or number that is not decimal text makes std::stoi and its kin
// throw instead of giving false.
bool decoded(std::string_view in, ReplayResult& result) {
    std::string word;
    if (!takeWord(in, word)) return false;
    result.exitStatus = std::stoi(word);
    if (!takeWord(in, word)) return false;
    result.endTimeUs = std::stoll(word);
    if (!takeWord(in, word)) return false;
    for (size_t n = std::stoul(word); n > 0; --n) {
        if (!takeWord(in, word)) return false;
        result.messages.push_back(word);
    }
    for (auto* list : {&result.finalFiles, &result.saves, &result.outputs}) {
        if (!takeWord(in, word)) return false;
        for (size_t n = std::stoul(word); n > 0; --n) {
            NamedBytes file;
            if (!takeWord(in, file.name) || !takeWord(in, file.bytes)) return false;
            list->push_back(file);
        }
    }
    // Bytes left over count as a failure too: they mean that encoded wrote more than is read here.
    return in.empty();
}

// replayRecording in a child process whose current folder is folder.
ReplayResult replayInChild(const std::string& text, Game game, const fs::path& folder,
                           const host::ReplayOptions& options = {}) {
    // The pipe has to exist before the fork, so that both processes inherit its ends.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t pid = fork();
    // Every way out of this branch is _exit. The child is a copy of the whole test process: by
    // returning it would go on to run the remaining tests a second time, and plain exit would
    // flush the parent's copied output buffers and run its exit handlers.
    if (pid == 0) {
        close(pipeEnds[0]);
        // Only the child changes its folder; the test process stays where it is. The exit codes
        // tell the failing step, 3 for the folder and 4 for the pipe. The parent prints the raw
        // wait status, in which Linux shows code 3 as 768.
        if (chdir(folder.c_str()) != 0) _exit(3);
        const ReplayResult result =
            game == Game::Korvalinx
                ? host::replayRecording(text, korvalinxProgram(), korvalinxMain, options)
                : host::replayRecording(text, classic::classicProgram(), classic::classicMain, options);
        const std::string out = encoded(result);
        size_t done = 0;
        // write may take fewer bytes than it is offered, above all when pictures make the result
        // larger than the pipe holds, so the loop goes on from done until all is out.
        while (done < out.size()) {
            const ssize_t written = write(pipeEnds[1], out.data() + done, out.size() - done);
            if (written <= 0) _exit(4);
            done += static_cast<size_t>(written);
        }
        _exit(0);
    }
    // read reports the end only once every writing end is closed. With the parent's own copy still
    // open, the loop below would wait forever after the child has gone.
    close(pipeEnds[1]);
    std::string in;
    char buffer[65536];
    // Reading comes before waitpid: a child whose result does not fit into the pipe blocks in
    // write until someone reads, so waiting for its end first would hang both.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ReplayResult result;
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. After a
    // failure the caller goes on with as much as decoded could fill in.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    EXPECT_TRUE(decoded(in, result)) << "the child's result is not whole";
    return result;
}

// ---- The recordings -------------------------------------------------------------

const std::string& kTable = test::tenPlaces();
// Names and scores take turns, one a line. \x94 and \x8e are single bytes that do not form valid
// UTF-8, so the list comes through unchanged only if it is carried as plain bytes.
const std::string kList =
    "Anna\r\n 900 \r\nJ\x94rg\r\n 300 \r\nMia\r\n 250 \r\nOle\r\n 200 \r\n\x8e" "lfe\r\n 180 \r\n"
    "Ute\r\n 0 \r\nVera\r\n 0 \r\nWim\r\n 0 \r\nXaver\r\n 0 \r\nYvo\r\n 0 \r\n";

// The run to name entry, with its tones.
const std::string kKorvalinxRun = "tones tones.log\n" + test::runToNameEntry();

// A classic run with the mouse to its hit, a name in the list, the intro.
const std::string kClassicRun =
    "tones tones.log\n"
    "at 0.5 key Enter\n"
    "at 1 mouse 300\n"
    "at 1.5 shot run.png\n"
    "at 2 mouse 320\n"
    "at 4.5 shot list.png\n"
    "at 5 type Eva\n"
    "at 5 key Enter\n"
    "at 5.5 shot list-saved.png\n"
    "at 6 key x\n"
    "at 6.5 cells intro.txt\n"
    "at 7 key Esc\n";

// One game with a recording for it, the name of the table file it saves, and the names of the
// outputs its script asks for.
struct GameCase {
    const char* name;
    Game game;
    std::string recording;
    const char* table;
    std::vector<std::string> outputs;
};

// GoogleTest finds this by the argument's type and prints the name in its reports, instead of a
// dump of the struct's bytes.
void PrintTo(const GameCase& c, std::ostream* out) { *out << c.name; }

class InProcessReplay : public testing::TestWithParam<GameCase> {};

// Each list of outputs has to be complete, since the test compares the counts as well: the classic
// script has one tones line, three shots and one cells line, so five names. The first case carries
// its title picture by digest, the second carries nothing but its table. The names become part of
// the test names, so they stay plain letters.
INSTANTIATE_TEST_SUITE_P(
    Games, InProcessReplay,
    testing::Values(
        GameCase{"Korvalinx", Game::Korvalinx,
                 test::recording(Game::Korvalinx,
                                 test::carriedWhole("korvalin.bst", kTable) +
                                     test::carriedByDigest("korvalin.ttl", test::ownTitlePicture()),
                                 kKorvalinxRun, "09:30:00"),
                 "korvalin.bst", {"tones.log", "run-start.png", "menu.png", "table.png"}},
        GameCase{"Classic", Game::Classic,
                 test::recording(Game::Classic, test::carriedWhole("korva.bst", kList), kClassicRun, "18:05:00"),
                 "korva.bst", {"tones.log", "run.png", "list.png", "list-saved.png", "intro.txt"}}),
    [](const testing::TestParamInfo<GameCase>& param) { return std::string(param.param.name); });

// The headless run in disk supplies the expected bytes and the replay in here is measured against
// them. If the headless run fails there is nothing to compare with, hence the ASSERT on its
// status.
TEST_P(InProcessReplay, GivesWhatAHeadlessRunInAnEmptyFolderWrites) {
    const GameCase& c = GetParam();
    test::ScratchDir disk;
    const test::RunResult headless = test::runHeadless(c.game, disk.path(), c.recording);
    ASSERT_EQ(headless.exitStatus, 0) << headless.errorOutput;

    test::ScratchDir here;
    // The first option is strict, the second keeps the outputs.
    const ReplayResult replay = replayInChild(c.recording, c.game, here.path(), {false, true});
    EXPECT_EQ(replay.exitStatus, 0);
    // What follows << is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(replay.messages.empty()) << replay.messages.front();
    EXPECT_TRUE(fs::is_empty(here.path())) << "the replay wrote into its current folder";

    // The folder at the end: the files the recording carries, as the game
    // left them; the one save, the table as the headless run wrote it.
    std::vector<NamedBytes> files;
    // The folder also holds the pictures and logs of the headless run, so only the game's own
    // files are picked out by name.
    for (const auto& entry : fs::directory_iterator(disk.path())) {
        const std::string name = entry.path().filename().string();
        if (name == c.table || name == "korvalin.ttl") files.push_back({name, test::readFile(entry.path())});
    }
    // A directory iterator gives its entries in no fixed order. Sorting by name matches the order
    // expected of finalFiles, korvalin.bst before korvalin.ttl.
    std::sort(files.begin(), files.end(), [](const NamedBytes& a, const NamedBytes& b) { return a.name < b.name; });
    EXPECT_EQ(replay.finalFiles, files);
    ASSERT_EQ(replay.saves.size(), 1u);
    EXPECT_EQ(replay.saves[0], (NamedBytes{c.table, test::readFile(disk / c.table)}));
    // Two runs that both wrote the table back unchanged would also agree, so the saved table has
    // to differ from the one the recording carried in.
    EXPECT_NE(replay.saves[0].bytes, c.game == Game::Korvalinx ? kTable : kList) << "the run was not saved";

    // Every output the script names, byte for byte.
    ASSERT_EQ(replay.outputs.size(), c.outputs.size());
    // Looked up by name, so the order of the outputs does not matter. As the counts are equal and
    // the names here differ, an output beyond the list cannot slip through.
    for (const std::string& name : c.outputs) {
        const auto output = std::find_if(replay.outputs.begin(), replay.outputs.end(),
                                         [&](const NamedBytes& o) { return o.name == name; });
        ASSERT_NE(output, replay.outputs.end()) << name;
        EXPECT_EQ(output->bytes, test::readFile(disk / name)) << name;
    }
    // In microseconds, so later than 6 s. The classic script presses its last key at 7 s, and a
    // replay that stopped early would fall short.
    EXPECT_GT(replay.endTimeUs, 6000000);
}

// Runs with the default options. Leaving out the outputs must not cost the save, which is still
// handed back.
TEST_P(InProcessReplay, KeepsNoOutputsUnlessAsked) {
    test::ScratchDir here;
    const ReplayResult replay = replayInChild(GetParam().recording, GetParam().game, here.path());
    EXPECT_EQ(replay.exitStatus, 0);
    EXPECT_TRUE(replay.outputs.empty());
    EXPECT_EQ(replay.saves.size(), 1u);
    EXPECT_TRUE(fs::is_empty(here.path()));
}

// A submitted recording may name any file: outputs anywhere, a table that
// is not the player's. Nothing of it reaches the disk.
TEST(InProcessReplayOfAStranger, ReadsAndWritesNothingOfTheCurrentFolder) {
    // The replay runs one level down, so a file written through ../ would land in outer, where the
    // listing at the end finds it.
    test::ScratchDir outer;
    const fs::path here = outer / "here";
    fs::create_directory(here);
    // A planted table that the recording declares absent. A replay that looked into its folder
    // would pick up the 9999.
    test::writeFile(here / "korvalin.bst", "\"Eva       \",9999\r\n");
    const std::string text = test::recording(
        Game::Korvalinx, test::carriedNone("korvalin.bst") + test::carriedNone("korvalin.ttl"),
        "tones ../tones.log\nat 1 shot ../escaped.png\nat 1 shot " + (outer / "absolute.png").string() +
            "\nat 1.5 cells ./sub/cells.txt\nat 2 key Down\nat 2.2 key Down\nat 2.4 key Enter\nat 3 shot table.png\n");
    const ReplayResult replay = replayInChild(text, Game::Korvalinx, here, {false, true});
    EXPECT_EQ(replay.exitStatus, 0) << (replay.messages.empty() ? "" : replay.messages.front());
    // The table shown is the default one, not the folder's.
    EXPECT_TRUE(replay.finalFiles.empty());
    EXPECT_TRUE(replay.saves.empty());
    EXPECT_EQ(replay.outputs.size(), 4u);
    EXPECT_EQ(test::readFile(here / "korvalin.bst"), "\"Eva       \",9999\r\n");
    std::vector<std::string> names;
    // Lists everything below outer, so a file that went up a level, to the absolute path or into a
    // new subfolder would show. A folder is visited before its contents, which fixes the order of
    // the two names expected.
    for (const auto& entry : fs::recursive_directory_iterator(outer.path()))
        names.push_back(entry.path().lexically_relative(outer.path()).string());
    EXPECT_EQ(names, (std::vector<std::string>{"here", "here/korvalin.bst"}));
}

// One recording that draws a message. Status 0 means it plays with a note, and strict then refuses
// it; status 2 means it is refused either way.
struct RefusalCase {
    const char* name;
    std::string recording;
    int status;           // without strict
    const char* message;  // the first
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class InProcessNotes : public testing::TestWithParam<RefusalCase> {};

// The shot matters: a replay that ran would have an output to show, and the strict check below
// relies on that.
const std::string kShortRun = "at 1 key Down\nat 1.5 shot menu.png\n";
const std::string kKorvalinxFiles = test::carriedWhole("korvalin.bst", kTable) + test::carriedNone("korvalin.ttl");

// The first four cases play with a note, the last three are refused outright. Each of the four has
// a single flaw, since the test allows them just one message; that is why AnotherVersion still
// gets an end line. The line numbers in the messages count from the top of the recording, so they
// shift if the helpers write more or fewer lines before the script.
INSTANTIATE_TEST_SUITE_P(
    Cases, InProcessNotes,
    testing::Values(
        RefusalCase{"AnotherVersion",
                    test::withEndLine(test::recordingWithoutEnd(Game::Korvalinx, "0.9.0", kKorvalinxFiles, kShortRun)),
                    0, "the recording was recorded by korvalinx 0.9.0; this is " KL_VERSION},
        RefusalCase{"CutShort", test::recordingWithoutEnd(Game::Korvalinx, KL_VERSION, kKorvalinxFiles, kShortRun), 0,
                    "the recording has no end line, so it was cut short"},
        RefusalCase{"Changed", [] {
            // Both texts are 8 characters long, so the length stays the same and the line still
            // parses; only the digest can tell the change.
            std::string text = test::recording(Game::Korvalinx, kKorvalinxFiles, kShortRun);
            text.replace(text.find("key Down"), 8, "key Up  ");
            return text;
        }(), 0, "the recording does not match the digest of its end line, so it was changed or damaged"},
        RefusalCase{"TitleOfAnotherBuild",
                    test::recording(Game::Korvalinx, test::carriedByDigest("korvalin.ttl", "not this build's"),
                                    kShortRun),
                    0, "the recording carries korvalin.ttl by its digest only, and this build has no korvalin.ttl of "
                       "that digest"},
        RefusalCase{"OtherProgram", test::recording(Game::Classic, test::carriedNone("korva.bst"), kShortRun), 2,
                    "line 2: the recording is of korvalinx-classic, not of korvalinx"},
        RefusalCase{"ShotOnTheTable", test::recording(Game::Korvalinx, kKorvalinxFiles, "at 1 shot KORVALIN.BST\n"), 2,
                    "the shot KORVALIN.BST would overwrite korvalin.bst, which the game reads"},
        RefusalCase{"Broken", test::recording(Game::Korvalinx, kKorvalinxFiles, "at 1 jump\n"), 2,
                    "line 8: unknown action 'jump'"}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST_P(InProcessNotes, AreToldAndRefusedWithStrict) {
    const RefusalCase& c = GetParam();
    test::ScratchDir here;
    const ReplayResult lenient = replayInChild(c.recording, Game::Korvalinx, here.path());
    EXPECT_EQ(lenient.exitStatus, c.status);
    ASSERT_FALSE(lenient.messages.empty());
    // rfind from position 0 can match only at the very start, so this asks whether the message
    // begins with the expected text.
    EXPECT_EQ(lenient.messages[0].rfind(c.message, 0), 0u) << lenient.messages[0];
    if (c.status == 0) {
        EXPECT_EQ(lenient.messages.size(), 1u);
        EXPECT_EQ(lenient.messages[0].find("; --strict"), std::string::npos);
        const ReplayResult strict = replayInChild(c.recording, Game::Korvalinx, here.path(), {true, true});
        EXPECT_EQ(strict.exitStatus, 2);
        ASSERT_EQ(strict.messages.size(), 1u);
        // Here the whole message is compared, so for the cases with status 0 the expected text has
        // to be complete and not just a beginning.
        EXPECT_EQ(strict.messages[0], std::string(c.message) + "; --strict refuses it");
        EXPECT_TRUE(strict.outputs.empty()) << "a refused recording ran";
    }
    EXPECT_TRUE(fs::is_empty(here.path()));
}

}  // namespace
