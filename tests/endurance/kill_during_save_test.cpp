// SPDX-License-Identifier: GPL-3.0-or-later
// A game killed (SIGKILL) at a random moment of a run that saves its table
// leaves the old table or the new one, whole, every time; temporary files of
// killed saves are left aside and removed by the next save.
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define KL_KILL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_KILL_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using test::Game;

#ifdef KL_KILL_TEST_SANITIZED
constexpr int kKills = 100;  // each run is many times slower
#else
constexpr int kKills = 300;
#endif

struct KillCase {
    Game game;
    const char* label;
    const char* tableFile;
    std::string oldTable;
    // A run that earns a place, confirms the name Neu and saves the table
    // at the end of the script.
    std::string script;
    uint32_t seed;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.label; }

std::string korvalinTable() {
    std::string table;
    for (int place = 1; place <= 10; ++place) {
        std::string name = "Platz" + std::to_string(place);
        name.resize(10, ' ');
        table += "\"" + name + "\"," + std::to_string(100 - 10 * place) + "\r\n";
    }
    return table;
}

std::string classicTable() {
    std::string table;
    for (int place = 1; place <= 10; ++place) table += "Platz" + std::to_string(place) + "\r\n 0 \r\n";
    return table;
}

const KillCase kCases[] = {
    // Esc at the start of the run and No 19 s later: the run lasts 20 s.
    {Game::Korvalinx, "korvalinx", "korvalin.bst", korvalinTable(),
     "at 0.5 key Enter\nat 1 key Esc\nat 20 key n\nat 40 type Neu\nat 41 key Enter\n", 0x6b6c1001},
    {Game::Classic, "classic", "korva.bst", classicTable(),
     "at 0.5 key Enter\nat 300 type Neu\nat 301 key Enter\nat 303 key x\n", 0x6b6c1002},
};

bool isTemporaryOf(const std::string& name, const std::string& table) {
    return name.size() > table.size() + 5 && name.compare(0, table.size() + 1, table + ".") == 0 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The folder's names other than the table, the script and the temporary files.
std::vector<std::string> strayNames(const fs::path& dir, const std::string& table, int& temporaries) {
    std::vector<std::string> stray;
    temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == table || name == "script.txt" || name == ".stderr.txt") continue;
        if (isTemporaryOf(name, table)) {
            ++temporaries;
        } else {
            stray.push_back(name);
        }
    }
    return stray;
}

class KillDuringSave : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillDuringSave, LeavesTheOldOrTheNewTableWhole) {
    const KillCase& c = GetParam();
    test::ScratchDir dir;
    const fs::path table = dir / c.tableFile;

    // The new table, and the length of an unkilled run (the median of five).
    std::vector<int64_t> lengthsUs;
    std::string newTable;
    for (int run = 0; run < 5; ++run) {
        test::writeFile(table, c.oldTable);
        const auto started = std::chrono::steady_clock::now();
        const test::RunResult reference = test::runHeadless(c.game, dir.path(), c.script);
        lengthsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
        ASSERT_EQ(reference.exitStatus, 0) << reference.errorOutput;
        newTable = test::readFile(table);
        ASSERT_NE(newTable, c.oldTable) << "the run saved nothing";
    }
    std::sort(lengthsUs.begin(), lengthsUs.end());
    const int64_t runUs = lengthsUs[2];

    test::writeFile(dir / "script.txt", c.script);
    std::mt19937 random(c.seed);
    int keptOld = 0;
    int gotNew = 0;
    int killedRunning = 0;
    int leftTemporary = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        test::writeFile(table, c.oldTable);
        const test::StartedProgram program = test::startProgram(c.game, dir.path(), {"--headless", "script.txt"});
        ASSERT_GE(program.pid, 0);
        // Anywhere in the run.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (runUs + 1)));
        ::kill(program.pid, SIGKILL);
        int status = 0;
        waitpid(program.pid, &status, 0);
        killedRunning += WIFSIGNALED(status) ? 1 : 0;
        fs::remove(program.errorFile);

        const std::string where = std::string(c.label) + ", kill " + std::to_string(kill);
        ASSERT_TRUE(fs::is_regular_file(table)) << where << ": the table has gone";
        const std::string after = test::readFile(table);
        if (after == c.oldTable) {
            ++keptOld;
        } else {
            ASSERT_EQ(after, newTable) << where << ": neither the old table nor the new one";
            ++gotNew;
        }
        int temporaries = 0;
        ASSERT_EQ(strayNames(dir.path(), c.tableFile, temporaries), std::vector<std::string>{}) << where;
        leftTemporary += temporaries > 0 ? 1 : 0;
    }
    RecordProperty("kills", kKills);
    RecordProperty("killed_while_running", killedRunning);
    RecordProperty("old_table_kept", keptOld);
    RecordProperty("new_table_whole", gotNew);
    RecordProperty("kills_while_a_temporary_file_was_there", leftTemporary);
    EXPECT_GT(killedRunning, kKills / 4) << "too few kills came while the game ran";

    // An unkilled save removes what the killed ones left.
    test::writeFile(table, c.oldTable);
    const test::RunResult last = test::runHeadless(c.game, dir.path(), c.script);
    EXPECT_EQ(last.exitStatus, 0) << last.errorOutput;
    EXPECT_EQ(test::readFile(table), newTable);
    int temporaries = 0;
    EXPECT_EQ(strayNames(dir.path(), c.tableFile, temporaries), std::vector<std::string>{});
    EXPECT_EQ(temporaries, 0) << "temporary files of killed saves stayed";
}

INSTANTIATE_TEST_SUITE_P(Games, KillDuringSave, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                             return std::string(param.param.label);
                         });

}  // namespace
