// SPDX-License-Identifier: GPL-3.0-or-later
// Both games' tables in the set-ups players have, each run through the whole
// program: tables and folders the player may not read, list or write, tables
// kept behind symbolic links, and names at which a save must not write. A
// table is replaced only when it was read; a failed save keeps the old file
// and says so on the game's own screen and in one line on standard error.
#include "support/game_runner.h"
#include "support/shot_text.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::Game;
using test::PlayerFolder;

std::string korvalinLine(const std::string& name, int seconds) {
    std::string padded = name;
    padded.resize(10, ' ');
    return "\"" + padded + "\"," + std::to_string(seconds) + "\r\n";
}

std::string classicPlace(const std::string& name, int seconds) {
    return name + "\r\n" + (seconds < 0 ? "-" : " ") + std::to_string(std::abs(seconds)) + " \r\n";
}

// One game: a script whose run earns a place in oldTable (and in the table
// the game shows without a file), types the name Neu and confirms it. Shots:
// entry.png while the name is being entered, after.png just after Enter.
struct GameSide {
    Game game;
    const char* label;
    const char* program;
    const char* tableFile;
    const char* capitalName;
    std::string script;
    std::string oldTable;
    std::string newTable;  // oldTable with the run saved as Neu
};

GameSide korvalinxSide() {
    GameSide side{Game::Korvalinx, "korvalinx", "korvalinx", "korvalin.bst", "KORVALIN.BST", "", "", ""};
    // Esc at the start of the run and No 19 s later: the clock goes on at the
    // prompt, so the run lasts 20 s, enough for the default table too.
    side.script =
        "at 0.5 key Enter\n"
        "at 1 key Esc\n"
        "at 20 key n\n"
        "at 40 shot ../shots/entry.png\n"
        "at 40 type Neu\n"
        "at 41 key Enter\n"
        "at 41.5 shot ../shots/after.png\n";
    const std::vector<std::pair<std::string, int>> before{{"Anna", 900}, {"J\x94rg", 300}, {"Mia", 120},
                                                          {"Ole", 95},   {"\x8elfe", 90},  {"Tim", 85},
                                                          {"Ute", 0},    {"Vera", 0},      {"Wim", 0},
                                                          {"Xaver", 0}};
    for (size_t k = 0; k < before.size(); ++k) {
        side.oldTable += korvalinLine(before[k].first, before[k].second);
        if (k == 6) side.newTable += korvalinLine("Neu", 20);
        if (k < 9) side.newTable += korvalinLine(before[k].first, before[k].second);
    }
    return side;
}

GameSide classicSide() {
    GameSide side{Game::Classic, "classic", "korvalinx-classic", "korva.bst", "KORVA.BST", "", "", ""};
    // The run ends at its first hit after one second; the list then waits
    // for the name.
    side.script =
        "at 0.5 key Enter\n"
        "at 300 shot ../shots/entry.png\n"
        "at 300 type Neu\n"
        "at 301 key Enter\n"
        "at 302 shot ../shots/after.png\n"
        "at 303 key x\n";
    const std::vector<std::pair<std::string, int>> before{{"Ada", 100}, {"Bea", 90}, {"Cid", 80}, {"Dan", 70},
                                                          {"Eva", 60},  {"Fay", 0},  {"Gus", 0},  {"Hal", 0},
                                                          {"Ida", 0},   {"Jan", 0}};
    for (size_t k = 0; k < before.size(); ++k) {
        side.oldTable += classicPlace(before[k].first, before[k].second);
        if (k == 5) side.newTable += classicPlace("Neu", 1);
        if (k < 9) side.newTable += classicPlace(before[k].first, before[k].second);
    }
    return side;
}

const GameSide& sideOf(Game game) {
    static const GameSide korvalinx = korvalinxSide();
    static const GameSide classic = classicSide();
    return game == Game::Korvalinx ? korvalinx : classic;
}

// What the screen of the name entry shows: the table read from the file, or
// the one the game shows when there is no file.
enum class Shown { OldTable, NoFileTable };

::testing::AssertionResult showsTable(const GameSide& side, const test::Shot& shot, Shown shown) {
    if (side.game == Game::Korvalinx) {
        // Place 1 of the old table; place 2 of the default table.
        return shown == Shown::OldTable ? test::drawnText(shot, 8, 9, 8, 28, " 1 - Anna       15:00  31")
                                        : test::drawnText(shot, 8, 10, 8, 28, " 2 -            0:10  1");
    }
    // Text rows and columns of the list count from 1.
    return shown == Shown::OldTable ? test::drawnText(shot, 8, 7, 10, 3, " 1 - Ada")
                                    : test::drawnText(shot, 8, 9, 10, 3, " 3 - ...         0 ");
}

::testing::AssertionResult showsSaveFailure(const GameSide& side, const test::Shot& shot) {
    return side.game == Game::Korvalinx ? test::drawnText(shot, 8, 20, 5, 40, "Bestenliste nicht gespeichert!")
                                        : test::drawnText(shot, 8, 18, 8, 12, "Liste nicht gespeichert!");
}

// Whether a row of 8x8 cells shows anything between x 40 and 279.
bool anyInk(const test::Shot& shot, int row) {
    for (int y = row * 8; y < (row + 1) * 8; ++y)
        for (int x = 40; x < 280; ++x)
            if (shot.at(x, y) != 0 && shot.at(x, y) != test::kStarColour) return true;
    return false;
}

// The folder's files but the save lock's file, which a folder that cannot be
// listed keeps for good.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != ".korvalinx.lock") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The program's result, or a failed test and a killed program when it does
// not end in time (a save that blocks).
test::RunResult runWithin(const GameSide& side, const fs::path& dir, bool asPlayer, int seconds) {
    test::writeFile(dir / "script.txt", side.script);
    chmod((dir / "script.txt").c_str(), 0644);
    const test::StartedProgram started = test::startProgram(side.game, dir, {"--headless", "script.txt"}, asPlayer);
    if (started.pid < 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(started.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(started.pid, SIGKILL);
            waitpid(started.pid, &status, 0);
            ADD_FAILURE() << side.label << " did not end within " << seconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fs::remove(dir / "script.txt");
    return test::programResult(started, status);
}

// ---- The cases

enum class Outcome { Saved, Kept };

struct Place {
    PlayerFolder& folder;
    const GameSide& side;
    fs::path game() const { return folder.game(); }
    fs::path table() const { return folder / side.tableFile; }
    fs::path sync() const { return folder.outer() / "sync"; }
    void writeOld(const fs::path& file) const {
        test::writeFile(file, side.oldTable);
        test::handToPlayer(file);
    }
};

struct TableCase {
    const char* label;
    bool asPlayer;                               // permissions decide the case
    std::function<void(const Place&)> prepare;   // puts the table in place
    Shown shown;
    Outcome outcome;
    const char* why;                             // in the message of a kept table
    // The file that holds the table afterwards, and more checks.
    std::function<fs::path(const Place&)> tableAfter;
    std::function<void(const Place&)> check;
};

fs::path theTable(const Place& place) { return place.table(); }
fs::path theSyncedTable(const Place& place) { return place.sync() / place.side.tableFile; }
void nothingMore(const Place&) {}

void makeSyncFolder(const Place& place) {
    fs::create_directory(place.sync());
    test::handToPlayer(place.sync());
}

const TableCase kCases[] = {
    {"table_the_player_may_not_read", true,
     [](const Place& p) {
         p.writeOld(p.table());
         chmod(p.table().c_str(), 0200);
     },
     Shown::NoFileTable, Outcome::Kept, "cannot be read", theTable,
     [](const Place& p) {
         struct stat status {};
         ASSERT_EQ(stat(p.table().c_str(), &status), 0);
         EXPECT_EQ(status.st_mode & 07777, 0200u);
     }},
    {"table_the_player_may_not_write", true,
     [](const Place& p) {
         p.writeOld(p.table());
         chmod(p.table().c_str(), 0444);
     },
     Shown::OldTable, Outcome::Kept, "may not be written", theTable, nothingMore},
    {"folder_the_player_may_not_list", true,
     [](const Place& p) {
         p.writeOld(p.table());
         chmod(p.game().c_str(), 0333);
     },
     Shown::OldTable, Outcome::Saved, "", theTable, nothingMore},
    {"unlisted_folder_table_in_capitals", true,
     [](const Place& p) {
         p.writeOld(p.folder / p.side.capitalName);
         chmod(p.game().c_str(), 0333);
     },
     Shown::OldTable, Outcome::Saved, "", [](const Place& p) { return p.folder / p.side.capitalName; },
     [](const Place& p) { EXPECT_FALSE(fs::exists(p.table())) << "a second table beside the one in capitals"; }},
    {"unlisted_folder_table_the_player_may_not_read", true,
     [](const Place& p) {
         p.writeOld(p.table());
         chmod(p.table().c_str(), 0200);
         chmod(p.game().c_str(), 0333);
     },
     Shown::NoFileTable, Outcome::Kept, "cannot be read", theTable, nothingMore},
    {"write_protected_folder", true,
     [](const Place& p) {
         p.writeOld(p.table());
         chmod(p.game().c_str(), 0555);
     },
     Shown::OldTable, Outcome::Kept, "cannot create", theTable, nothingMore},
    {"table_behind_a_link", false,
     [](const Place& p) {
         makeSyncFolder(p);
         p.writeOld(theSyncedTable(p));
         fs::create_symlink(fs::path("..") / "sync" / p.side.tableFile, p.table());
     },
     Shown::OldTable, Outcome::Saved, "", theSyncedTable,
     [](const Place& p) {
         EXPECT_TRUE(fs::is_symlink(p.table())) << "the link was replaced";
         EXPECT_EQ(fs::read_symlink(p.table()), fs::path("..") / "sync" / p.side.tableFile);
         EXPECT_EQ(namesIn(p.sync()), std::vector<std::string>{p.side.tableFile});
     }},
    {"chain_of_links_to_an_absolute_path", false,
     [](const Place& p) {
         makeSyncFolder(p);
         p.writeOld(theSyncedTable(p));
         fs::create_symlink(theSyncedTable(p), p.folder.outer() / "middle");
         fs::create_symlink("../middle", p.table());
     },
     Shown::OldTable, Outcome::Saved, "", theSyncedTable,
     [](const Place& p) {
         EXPECT_TRUE(fs::is_symlink(p.table()));
         EXPECT_TRUE(fs::is_symlink(p.folder.outer() / "middle"));
     }},
    {"link_out_of_a_write_protected_folder", true,
     [](const Place& p) {
         // The new table is written beside the file the link leads to.
         makeSyncFolder(p);
         p.writeOld(theSyncedTable(p));
         fs::create_symlink(fs::path("..") / "sync" / p.side.tableFile, p.table());
         chmod(p.game().c_str(), 0555);
     },
     Shown::OldTable, Outcome::Saved, "", theSyncedTable,
     [](const Place& p) { EXPECT_TRUE(fs::is_symlink(p.table())); }},
    {"link_that_leads_nowhere", false,
     [](const Place& p) {
         makeSyncFolder(p);
         fs::create_symlink(fs::path("..") / "sync" / p.side.tableFile, p.table());
     },
     Shown::NoFileTable, Outcome::Kept, "leads to no file", nullptr,
     [](const Place& p) {
         EXPECT_TRUE(fs::is_symlink(p.table()));
         EXPECT_TRUE(namesIn(p.sync()).empty()) << "the link's target was made";
     }},
    {"link_in_capitals_that_leads_nowhere", false,
     [](const Place& p) { fs::create_symlink("missing.bst", p.folder / p.side.capitalName); },
     Shown::NoFileTable, Outcome::Kept, "leads to no file", nullptr,
     [](const Place& p) {
         EXPECT_TRUE(fs::is_symlink(p.folder / p.side.capitalName));
         EXPECT_FALSE(fs::exists(p.table())) << "a new table beside the link";
     }},
    {"link_that_loops", false, [](const Place& p) { fs::create_symlink(p.side.tableFile, p.table()); },
     Shown::NoFileTable, Outcome::Kept, "leads to no file", nullptr,
     [](const Place& p) { EXPECT_EQ(fs::read_symlink(p.table()), fs::path(p.side.tableFile)); }},
    {"fifo_at_the_old_temporary_name", false,
     [](const Place& p) {
         p.writeOld(p.table());
         ASSERT_EQ(mkfifo((p.table().string() + ".tmp").c_str(), 0644), 0);
     },
     Shown::OldTable, Outcome::Saved, "", theTable,
     [](const Place& p) { EXPECT_TRUE(fs::is_fifo(p.table().string() + ".tmp")); }},
    {"hard_link_at_the_old_temporary_name", false,
     [](const Place& p) {
         p.writeOld(p.table());
         test::writeFile(p.folder.outer() / "elsewhere.txt", "not a table\n");
         fs::create_hard_link(p.folder.outer() / "elsewhere.txt", p.table().string() + ".tmp");
     },
     Shown::OldTable, Outcome::Saved, "", theTable,
     [](const Place& p) { EXPECT_EQ(test::readFile(p.folder.outer() / "elsewhere.txt"), "not a table\n"); }},
};

struct TableRun {
    Game game;
    TableCase table;
};

void PrintTo(const TableRun& run, std::ostream* out) { *out << sideOf(run.game).label << "_" << run.table.label; }

class TableOnDisk : public ::testing::TestWithParam<TableRun> {};

TEST_P(TableOnDisk, ReplacedOnlyWhenReadAndAFailedSaveIsShown) {
    const GameSide& side = sideOf(GetParam().game);
    const TableCase& c = GetParam().table;
    PlayerFolder folder;
    const Place place{folder, side};
    fs::create_directory(folder.outer() / "shots");
    fs::permissions(folder.outer() / "shots", fs::perms::all);
    // What the folder held before the run, the old table's file apart.
    c.prepare(place);
    if (HasFatalFailure()) return;
    const std::vector<std::string> namesBefore = namesIn(folder.game());
    const fs::path tableFile = c.tableAfter ? c.tableAfter(place) : fs::path();

    const test::RunResult result = runWithin(side, folder.game(), c.asPlayer, 30);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    const test::Shot entry = test::readShot(folder.outer() / "shots" / "entry.png");
    const test::Shot after = test::readShot(folder.outer() / "shots" / "after.png");
    if (entry.width != 320 || after.width != 320) return;
    EXPECT_TRUE(showsTable(side, entry, c.shown));

    if (c.outcome == Outcome::Saved) {
        EXPECT_EQ(result.errorOutput, "");
        EXPECT_EQ(test::readFile(tableFile), side.newTable);
        EXPECT_FALSE(showsSaveFailure(side, after));
    } else {
        if (!tableFile.empty()) {
            EXPECT_EQ(test::readFile(tableFile), side.oldTable) << "the table was not kept";
        }
        EXPECT_EQ(result.errorOutput.rfind(std::string(side.program) + ": ", 0), 0u) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find(c.why), std::string::npos) << result.errorOutput;
        EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
        EXPECT_TRUE(showsSaveFailure(side, after));
    }
    c.check(place);
    // No temporary file or second table stays behind.
    fs::permissions(folder.game(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(namesIn(folder.game()), namesBefore);
}

std::vector<TableRun> allRuns() {
    std::vector<TableRun> runs;
    for (Game game : {Game::Korvalinx, Game::Classic})
        for (const TableCase& c : kCases) runs.push_back({game, c});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOnDisk, ::testing::ValuesIn(allRuns()),
                         [](const ::testing::TestParamInfo<TableRun>& param) {
                             return std::string(sideOf(param.param.game).label) + "_" + param.param.table.label;
                         });

// ---- Without anything in the way: the failure is not shown

TEST(TableOnDiskScreens, SuccessfulSaveShowsNoFailureLine) {
    for (Game game : {Game::Korvalinx, Game::Classic}) {
        const GameSide& side = sideOf(game);
        PlayerFolder folder;
        fs::create_directory(folder.outer() / "shots");
        const test::RunResult result = runWithin(side, folder.game(), false, 60);
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        const test::Shot after = test::readShot(folder.outer() / "shots" / "after.png");
        if (after.width != 320) continue;
        // korvalinx is back at its menu; the classic list has nothing below
        // its last place.
        if (game == Game::Classic) {
            EXPECT_FALSE(anyInk(after, 18)) << side.label;
        }
        EXPECT_FALSE(showsSaveFailure(side, after)) << side.label;
    }
}

}  // namespace
