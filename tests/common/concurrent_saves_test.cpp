// SPDX-License-Identifier: GPL-3.0-or-later
// Thirty games in one folder confirm their names at once: every name that
// qualifies is in the table afterwards, the places of the old table that
// were better stay, and each game whose name did not make it says so. A game
// that loads the table once it is full takes no name at all; its shot of the
// table screen (entry.png) tells which games took one.
#include "support/game_runner.h"
#include "support/table_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Game;
using test::TableEntry;

constexpr int kGames = 30;

struct Side {
    Game game;
    const char* label;
    const char* tableFile;
    std::vector<TableEntry> better;  // old places above the runs
    std::vector<TableEntry> worse;   // old places below them
    std::string (*format)(const std::vector<TableEntry>&);
    bool (*read)(const std::string&, std::vector<TableEntry>&, std::string&);
    // The script of one game: the same run every time, a shot at the name
    // entry (when the run earned one), then the name.
    std::string (*script)(const std::string& name);
    bool (*tookName)(const test::Shot& shot);
    const char* outplaced;  // what a game says whose run no longer qualifies
};

std::string korvalinFile(const std::vector<TableEntry>& entries) {
    std::string bytes;
    for (const TableEntry& entry : entries) {
        std::string name = entry.name;
        name.resize(10, ' ');
        bytes += "\"" + name + "\"," + std::to_string(entry.seconds) + "\r\n";
    }
    return bytes;
}

std::string classicFile(const std::vector<TableEntry>& entries) {
    std::string bytes;
    for (const TableEntry& entry : entries) bytes += entry.name + "\r\n " + std::to_string(entry.seconds) + " \r\n";
    return bytes;
}

// A 20-second run; the name entry lasts long enough in steps of the star
// field that all games are in it together.
std::string korvalinxScript(const std::string& name) {
    return "at 0.5 key Enter\nat 1 key Esc\nat 20 key n\nat 40 shot entry" + name + ".png\nat 40 type " + name +
           "\nat 140 key Enter\nat 141 key Esc\n";
}

// The table screen, not the menu: its heading "Platz", in the table's
// colours whatever the table holds.
bool korvalinxTookName(const test::Shot& shot) { return shot.count(54, 40, 56, 79, 63) > 50; }

// A run that ends at its first hit, after one second.
std::string classicScript(const std::string& name) {
    return "at 0.5 key Enter\nat 300 shot entry" + name + ".png\nat 300 type " + name +
           "\nat 301 key Enter\nat 302 key x\n";
}

// The white frame of the name field, inside the list's ellipse.
bool classicTookName(const test::Shot& shot) { return shot.count(15, 118, 54, 200, 136) > 0; }

const Side kSides[] = {
    {Game::Korvalinx, "korvalinx", "korvalin.bst",
     {{"Anna      ", 900}, {"Bert      ", 300}, {"Cleo      ", 120}, {"Dora      ", 95}},
     {{"Emil      ", 5}, {"Finn      ", 4}, {"Gero      ", 3}, {"Hugo      ", 2}, {"Inge      ", 1},
      {"Jan       ", 0}},
     korvalinFile, test::readKorvalinTable, korvalinxScript, korvalinxTookName, "no longer beats its place 10"},
    {Game::Classic, "classic", "korva.bst",
     {{"Ada", 100}, {"Bea", 90}, {"Cid", 80}, {"Dan", 70}},
     {{"Eva", 0}, {"Fay", 0}, {"Gus", 0}, {"Hal", 0}, {"Ida", 0}, {"Jon", 0}},
     classicFile, test::readClassicTable, classicScript, classicTookName, "no longer earns a place"},
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.label; }

// What one of the games did.
struct GameOutcome {
    std::string name;
    int exitStatus = -1;
    std::string errorOutput;
    bool tookName = false;
};

// How the thirty games are started.
struct Start {
    bool asPlayer = false;
    std::vector<std::pair<std::string, std::string>> environment;  // for the games alone
};

// Starts kGames games of side in folder at once, each with its own script
// and name, and waits for all of them. Their standard error goes to files in
// errorsBeside, named after the folder and the game.
std::vector<GameOutcome> playAtOnce(const Side& side, const fs::path& folder, const fs::path& errorsBeside,
                                    const Start& start = {}) {
    std::vector<GameOutcome> outcomes(kGames);
    std::vector<test::StartedProgram> started;
    for (const auto& [variable, value] : start.environment) setenv(variable.c_str(), value.c_str(), 1);
    for (int k = 0; k < kGames; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", k + 1);
        outcomes[k].name = name;
        const std::string script = "script" + outcomes[k].name + ".txt";
        test::writeFile(folder / script, side.script(name));
        started.push_back(test::startProgram(side.game, folder, {"--headless", script}, start.asPlayer,
                                             errorsBeside / (folder.filename().string() + outcomes[k].name)));
    }
    for (const auto& [variable, value] : start.environment) unsetenv(variable.c_str());
    for (int k = 0; k < kGames; ++k) {
        if (started[k].pid < 0) continue;
        int status = 0;
        waitpid(started[k].pid, &status, 0);
        const test::RunResult result = test::programResult(started[k], status);
        outcomes[k].exitStatus = result.exitStatus;
        outcomes[k].errorOutput = result.errorOutput;
        const test::Shot shot = test::readShot(folder / ("entry" + outcomes[k].name + ".png"));
        outcomes[k].tookName = shot.width == 320 && side.tookName(shot);
    }
    return outcomes;
}

// The names in places from `from` on, blanks cut.
std::set<std::string> namesFrom(const std::vector<TableEntry>& table, size_t from) {
    std::set<std::string> names;
    for (size_t i = from; i < table.size(); ++i) {
        std::string name = table[i].name;
        name.erase(name.find_last_not_of(' ') + 1);
        names.insert(name);
    }
    return names;
}

size_t temporaryFilesIn(const fs::path& folder) {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.path().extension() == ".tmp" ? 1 : 0;
    return files;
}

class ConcurrentSaves : public ::testing::TestWithParam<Side> {};

TEST_P(ConcurrentSaves, EveryQualifyingNameIsKept) {
    const Side& side = GetParam();
    test::ScratchDir dir;
    std::vector<TableEntry> old = side.better;
    old.insert(old.end(), side.worse.begin(), side.worse.end());
    test::writeFile(dir / side.tableFile, side.format(old));

    std::set<std::string> saved;
    for (const GameOutcome& game : playAtOnce(side, dir.path(), dir.path().parent_path())) {
        EXPECT_EQ(game.exitStatus, 0) << game.name << ": " << game.errorOutput;
        if (!game.tookName) {
            EXPECT_EQ(game.errorOutput, "") << game.name;
            continue;
        }
        if (game.errorOutput.empty()) {
            saved.insert(game.name);
        } else {
            // One line, saying why.
            EXPECT_NE(game.errorOutput.find(side.outplaced), std::string::npos) << game.name << ": " << game.errorOutput;
            EXPECT_EQ(std::count(game.errorOutput.begin(), game.errorOutput.end(), '\n'), 1) << game.errorOutput;
        }
    }

    std::vector<TableEntry> after;
    std::string problem;
    ASSERT_TRUE(side.read(test::readFile(dir / side.tableFile), after, problem)) << problem;
    ASSERT_EQ(after.size(), 10u);
    // The better places as they were, then as many runs as there were worse
    // places, each one a game that saved.
    EXPECT_TRUE(std::equal(side.better.begin(), side.better.end(), after.begin()));
    const std::set<std::string> inTable = namesFrom(after, side.better.size());
    EXPECT_EQ(inTable.size(), side.worse.size()) << "a name is missing or twice in the table";
    EXPECT_EQ(inTable, saved) << "the table and the games that saved disagree";
    // No temporary file stays behind.
    EXPECT_EQ(temporaryFilesIn(dir.path()), 0u);
}

// The same in a folder that the games may enter but not list, and with no
// table yet: the lock file beside the tables keeps the saves apart, so the
// table holds ten names, each of a game that saved, and every game that
// took a name and is not in it says why.
TEST_P(ConcurrentSaves, EveryNameIsKeptInAFolderThatCannotBeListed) {
    const Side& side = GetParam();
    test::PlayerFolder folder;
    for (int k = 1; k <= kGames; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", k);
        // The shots are written by name; the scripts are there before.
        test::writeFile(folder / ("script" + std::string(name) + ".txt"), side.script(name));
    }
    for (const auto& entry : fs::directory_iterator(folder.game())) test::handToPlayer(entry.path());
    fs::permissions(folder.game(), fs::perms::owner_write | fs::perms::owner_exec, fs::perm_options::replace);
    const std::vector<GameOutcome> games = playAtOnce(side, folder.game(), folder.outer(), Start{true, {}});
    fs::permissions(folder.game(), fs::perms::owner_all, fs::perm_options::replace);

    std::set<std::string> saved;
    for (const GameOutcome& game : games) {
        EXPECT_EQ(game.exitStatus, 0) << game.name << ": " << game.errorOutput;
        if (game.tookName && game.errorOutput.empty()) saved.insert(game.name);
        if (!game.errorOutput.empty()) {
            EXPECT_NE(game.errorOutput.find(side.outplaced), std::string::npos) << game.name << ": " << game.errorOutput;
        }
    }
    std::vector<TableEntry> after;
    std::string problem;
    ASSERT_TRUE(side.read(test::readFile(folder / side.tableFile), after, problem)) << problem;
    const std::set<std::string> inTable = namesFrom(after, 0);
    EXPECT_EQ(inTable.size(), 10u) << "a name is missing or twice in the table";
    EXPECT_EQ(inTable, saved) << "the table and the games that saved disagree";
    EXPECT_TRUE(fs::exists(folder / ".korvalinx.lock")) << "the lock file is made, and stays";
    EXPECT_EQ(temporaryFilesIn(folder.game()), 0u);
}

// A game stopped while it holds the folder's lock: every other game's save
// gives up at the deadline, fails as a failed save does (one line), and the
// table stays whole; once the stopped game is gone, saves work again.
TEST_P(ConcurrentSaves, ALockHeldByAStoppedGameFailsEachSaveAtItsDeadline) {
    const Side& side = GetParam();
    test::ScratchDir dir;
    std::vector<TableEntry> old = side.better;
    old.insert(old.end(), side.worse.begin(), side.worse.end());
    const std::string table = side.format(old);
    test::writeFile(dir / side.tableFile, table);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // As a game that was stopped halfway through its save: the folder
        // locked, and its lock file (where the Windows games lock it).
        const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        const int lockFile = open((dir / ".korvalinx.lock").c_str(), O_RDWR | O_CREAT, 0644);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const bool locked = folder >= 0 && flock(folder, LOCK_EX) == 0 && lockFile >= 0 &&
                            fcntl(lockFile, F_SETLK, &whole) == 0;
        const char word = locked ? 'y' : 'n';
        if (write(ready[1], &word, 1) != 1) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    close(ready[1]);
    char word = 0;
    ASSERT_EQ(read(ready[0], &word, 1), 1);
    close(ready[0]);
    ASSERT_EQ(word, 'y');

    const std::vector<GameOutcome> games = playAtOnce(side, dir.path(), dir.path().parent_path());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    size_t tookNames = 0;
    for (const GameOutcome& game : games) {
        EXPECT_EQ(game.exitStatus, 0) << game.name << ": " << game.errorOutput;
        if (!game.tookName) continue;
        ++tookNames;
        EXPECT_NE(game.errorOutput.find("holds its lock"), std::string::npos) << game.name << ": " << game.errorOutput;
        EXPECT_EQ(std::count(game.errorOutput.begin(), game.errorOutput.end(), '\n'), 1) << game.errorOutput;
    }
    EXPECT_EQ(tookNames, static_cast<size_t>(kGames)) << "every run earned a place in the table it saw";
    EXPECT_EQ(test::readFile(dir / side.tableFile), table);
    EXPECT_EQ(temporaryFilesIn(dir.path()), 0u);

    // The lock is free again.
    const std::vector<GameOutcome> after = playAtOnce(side, dir.path(), dir.path().parent_path());
    std::vector<TableEntry> entries;
    std::string problem;
    ASSERT_TRUE(side.read(test::readFile(dir / side.tableFile), entries, problem)) << problem;
    EXPECT_EQ(namesFrom(entries, side.better.size()).size(), side.worse.size());
    EXPECT_NE(test::readFile(dir / side.tableFile), table);
}

// A file system that refuses flock (as some network and FUSE file systems
// do): the saves are kept apart by record locks on the lock file, and every
// name is kept. Where record locks are refused too, each game says so once
// and saves all the same, and the table stays whole.
TEST_P(ConcurrentSaves, AFileSystemThatRefusesLocksIsToldOfAndSavesGoOn) {
    const Side& side = GetParam();
    for (const bool allRefused : {false, true}) {
        test::ScratchDir dir;
        std::vector<TableEntry> old = side.better;
        old.insert(old.end(), side.worse.begin(), side.worse.end());
        test::writeFile(dir / side.tableFile, side.format(old));
        const Start start{false,
                          {{"LD_PRELOAD", KL_REFUSED_LOCKS_LIBRARY},
                           {"KL_REFUSE_LOCKS", allRefused ? "all" : "flock"},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}}};
        std::set<std::string> saved;
        for (const GameOutcome& game : playAtOnce(side, dir.path(), dir.path().parent_path(), start)) {
            EXPECT_EQ(game.exitStatus, 0) << game.name << ": " << game.errorOutput;
            const size_t told = game.errorOutput.find("cannot be locked");
            if (!allRefused || !game.tookName) {
                EXPECT_EQ(told, std::string::npos) << game.name << ": " << game.errorOutput;
            } else {
                EXPECT_NE(told, std::string::npos) << game.name << ": " << game.errorOutput;
                EXPECT_EQ(game.errorOutput.find("cannot be locked", told + 1), std::string::npos) << "told once";
            }
            if (game.tookName && game.errorOutput.empty()) saved.insert(game.name);
        }
        std::vector<TableEntry> after;
        std::string problem;
        ASSERT_TRUE(side.read(test::readFile(dir / side.tableFile), after, problem)) << problem;
        ASSERT_EQ(after.size(), 10u);
        EXPECT_TRUE(std::equal(side.better.begin(), side.better.end(), after.begin()));
        if (!allRefused) {
            EXPECT_EQ(namesFrom(after, side.better.size()), saved) << "no name is lost";
        }
        EXPECT_EQ(temporaryFilesIn(dir.path()), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothGames, ConcurrentSaves, ::testing::ValuesIn(kSides),
                         [](const ::testing::TestParamInfo<Side>& param) { return std::string(param.param.label); });

}  // namespace
