// Thirty games in one folder confirm their names at once: every name that
// qualifies is in the table afterwards, the places of the old table that
// were better stay, and each game whose name did not make it says so. A game
// that loads the table once it is full takes no name at all; its shot of the
// table screen (entry.png) tells which games took one.
#include "support/game_runner.h"
#include "support/shot_text.h"
#include "support/table_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <set>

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

// The table screen, not the menu.
bool korvalinxTookName(const test::Shot& shot) { return test::drawnText(shot, 8, 9, 8, 28, " 1 - Anna       15:00  31"); }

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

class ConcurrentSaves : public ::testing::TestWithParam<Side> {};

TEST_P(ConcurrentSaves, EveryQualifyingNameIsKept) {
    const Side& side = GetParam();
    test::ScratchDir dir;
    std::vector<TableEntry> old = side.better;
    old.insert(old.end(), side.worse.begin(), side.worse.end());
    test::writeFile(dir / side.tableFile, side.format(old));

    std::vector<std::string> names;
    std::vector<test::StartedProgram> started;
    for (int k = 0; k < kGames; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", k + 1);
        names.push_back(name);
        const std::string script = "script" + names.back() + ".txt";
        test::writeFile(dir / script, side.script(name));
        started.push_back(test::startProgram(side.game, dir.path(), {"--headless", script}, false,
                                             dir.path().parent_path() / (dir.path().filename().string() + names.back())));
    }
    std::set<std::string> saved;
    for (int k = 0; k < kGames; ++k) {
        if (started[k].pid < 0) continue;
        int status = 0;
        waitpid(started[k].pid, &status, 0);
        const test::RunResult result = test::programResult(started[k], status);
        EXPECT_EQ(result.exitStatus, 0) << names[k] << ": " << result.errorOutput;
        if (!side.tookName(test::readShot(dir / ("entry" + names[k] + ".png")))) {
            EXPECT_EQ(result.errorOutput, "") << names[k];
            continue;
        }
        if (result.errorOutput.empty()) {
            saved.insert(names[k]);
        } else {
            // One line, saying why.
            EXPECT_NE(result.errorOutput.find(side.outplaced), std::string::npos) << names[k] << ": " << result.errorOutput;
            EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
        }
    }

    std::vector<TableEntry> after;
    std::string problem;
    ASSERT_TRUE(side.read(test::readFile(dir / side.tableFile), after, problem)) << problem;
    ASSERT_EQ(after.size(), 10u);
    // The better places as they were, then as many runs as there were worse
    // places, each one a game that saved.
    EXPECT_TRUE(std::equal(side.better.begin(), side.better.end(), after.begin()));
    std::set<std::string> inTable;
    for (size_t i = side.better.size(); i < after.size(); ++i) {
        std::string name = after[i].name;
        name.erase(name.find_last_not_of(' ') + 1);
        inTable.insert(name);
    }
    EXPECT_EQ(inTable.size(), side.worse.size()) << "a name is missing or twice in the table";
    EXPECT_EQ(inTable, saved) << "the table and the games that saved disagree";
    // No temporary file stays behind.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().extension() == ".tmp" ? 1 : 0;
    EXPECT_EQ(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothGames, ConcurrentSaves, ::testing::ValuesIn(kSides),
                         [](const ::testing::TestParamInfo<Side>& param) { return std::string(param.param.label); });

}  // namespace
