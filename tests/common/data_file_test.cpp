// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a data file: temporary files of their own for every save, even
// several at once, removed on failure, and the ones a killed program left
// removed once their program no longer runs; a save behind others' saves
// waits for its turn.
#include "common/data_file.h"
#include "host/files/save_lock.h"
#include "support/file_size_limit.h"
#include "support/game_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs in a fresh scratch folder as the current directory.
class InFolder : public ::testing::Test {
protected:
    InFolder() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~InFolder() override { fs::current_path(previous_); }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) found.insert(entry.path().filename().string());
        return found;
    }

    test::ScratchDir dir_;
    fs::path previous_;
};

// A process id that no program has any more: a child that has ended.
pid_t endedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

using DataFileSave = InFolder;

TEST_F(DataFileSave, TemporaryFilesOfEndedProgramsAreRemovedAndNothingElse) {
    const std::string dead = std::to_string(endedProcess());
    const std::string alive = std::to_string(getpid());
    const std::set<std::string> others = {
        "korvalin.bst." + alive + ".0123abcd.tmp",        // its program still runs
        "korvalin.bst.tmp",                               // not of the pattern
        "korvalin.bst." + dead + ".0123abcd.tmp.old",
        "korvalin.bst." + dead + ".0123ABCD.tmp",
        "korvalin.bst." + dead + ".0123abc.tmp",
        "korvalin.bst.x" + dead + ".0123abcd.tmp",
        "korvalin.bs." + dead + ".0123abcd.tmp",
        "korva.bst." + dead + ".0123abcd.tmp",            // another table's
        "notes.txt",
    };
    for (const std::string& name : others) test::writeFile(dir_ / name, "keep");
    // Of the pattern and of an ended program, but no ordinary file.
    fs::create_directory(dir_ / ("korvalin.bst." + dead + ".00000000.tmp"));
    fs::create_symlink("notes.txt", dir_ / ("korvalin.bst." + dead + ".11111111.tmp"));
    const std::set<std::string> stale = {"korvalin.bst." + dead + ".0123abcd.tmp",
                                         "korvalin.bst." + dead + ".ffffffff.tmp"};
    for (const std::string& name : stale) test::writeFile(dir_ / name, "half a table");

    std::string error;
    ASSERT_TRUE(replaceFileAtomically("korvalin.bst", "new\r\n", error)) << error;
    std::set<std::string> expected = others;
    expected.insert("korvalin.bst");
    expected.insert("korvalin.bst." + dead + ".00000000.tmp");
    expected.insert("korvalin.bst." + dead + ".11111111.tmp");
    EXPECT_EQ(names(), expected);
    for (const std::string& name : others) EXPECT_EQ(test::readFile(dir_ / name), "keep") << name;
    EXPECT_EQ(test::readFile(dir_ / "korvalin.bst"), "new\r\n");
}

TEST_F(DataFileSave, SavesAtTheSameTimeEachSucceedAndLeaveAWholeFile) {
    // Eight saves at a time on one name, as several games in one folder
    // would do; every file seen in between is one of the whole contents.
    constexpr int kWriters = 8;
    constexpr int kSavesEach = 150;
    auto content = [](int writer) { return std::string(170, static_cast<char>('a' + writer)) + "\r\n"; };
    test::writeFile(dir_ / "korvalin.bst", content(0));
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::atomic<bool> done{false};
    std::string firstError;
    std::thread reader([&] {
        while (!done) {
            std::string bytes;
            if (!readWholeFile("korvalin.bst", bytes, 1000)) continue;
            bool whole = bytes.size() == 172 && std::count(bytes.begin(), bytes.end(), bytes[0]) == 170;
            torn += whole ? 0 : 1;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int k = 0; k < kSavesEach; ++k) {
                std::string error;
                if (!replaceFileAtomically("korvalin.bst", content(w), error) && failures++ == 0) firstError = error;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0) << firstError;
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(names(), std::set<std::string>{"korvalin.bst"});
}

// Other games save one after another for longer than the lock's deadline
// while a save waits (the lock never free when it tries): each of their
// saves changes the table or its folder, so the waiting save waits on and
// saves in its turn. Only a holder that changes nothing fails it.
TEST_F(DataFileSave, ASaveBehindALineOfOtherSavesWaitsForItsTurn) {
    struct Case {
        const char* what;
        void (*save)(int k);  // one save of another game
    };
    const Case cases[] = {
        {"the table replaced",
         [](int k) {
             test::writeFile("other.new", "other " + std::to_string(k) + "\r\n");
             ASSERT_EQ(rename("other.new", "korvalin.bst"), 0);
         }},
        {"the table rewritten in place",
         [](int k) { test::writeFile("korvalin.bst", "other " + std::to_string(k) + "\r\n"); }},
        {"the other game's table replaced",
         [](int k) {
             test::writeFile("korva.new", "other " + std::to_string(k) + "\r\n");
             ASSERT_EQ(rename("korva.new", "korva.bst"), 0);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        test::writeFile(dir_ / "korvalin.bst", "old\r\n");
        test::writeFile(dir_ / "korva.bst", "old\r\n");
        const int others = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(others, 0);
        ASSERT_EQ(flock(others, LOCK_EX), 0);
        const auto start = std::chrono::steady_clock::now();
        int waits = 0;
        bool held = true;
        host::setSaveLockWaitService([&](std::chrono::milliseconds longest) {
            std::this_thread::sleep_for(longest);
            if (!held) return;
            if (std::chrono::steady_clock::now() - start > host::kSaveLockDeadline + std::chrono::seconds(1)) {
                held = flock(others, LOCK_UN) != 0;
                return;
            }
            // A save every twentieth wait, far within the deadline.
            if (++waits % 20 == 0) each.save(waits / 20);
        });
        std::string error;
        const bool saved = replaceFileAtomically("korvalin.bst", "mine\r\n", error);
        host::setSaveLockWaitService(nullptr);
        close(others);
        EXPECT_TRUE(saved) << error;
        EXPECT_FALSE(held) << "saved while the others held the lock";
        EXPECT_EQ(test::readFile(dir_ / "korvalin.bst"), "mine\r\n");
        EXPECT_EQ(names(), (std::set<std::string>{"korva.bst", "korvalin.bst"}));
    }
}

TEST_F(DataFileSave, FailedWriteRemovesItsTemporaryFile) {
    test::writeFile(dir_ / "korvalin.bst", "old\r\n");
    std::string error;
    bool saved = false;
    {
        test::FileSizeLimit limit(100);
        saved = replaceFileAtomically("korvalin.bst", std::string(5000, 'n'), error);
    }

    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(dir_ / "korvalin.bst"), "old\r\n");
    EXPECT_EQ(names(), std::set<std::string>{"korvalin.bst"});
}

// A folder whose path is longer than PATH_MAX: a table there, and one behind
// a link to a folder beside it, are saved like any other.
TEST_F(DataFileSave, FolderDeeperThanPathMaxIsLikeAnyOther) {
    const std::string part(200, 'd');
    size_t depth = 0;
    for (; depth * (part.size() + 1) <= PATH_MAX + 200; ++depth) {
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
    }
    ASSERT_EQ(mkdir("sync", 0755), 0);
    ASSERT_EQ(mkdir("game", 0755), 0);
    ASSERT_EQ(chdir("game"), 0);
    ASSERT_EQ(symlink("../sync/korvalin.bst", "korvalin.bst"), 0);
    test::writeFile("../sync/korvalin.bst", "old\r\n");
    test::writeFile("korva.bst", "old\r\n");

    std::string error;
    EXPECT_TRUE(replaceFileAtomically("korvalin.bst", "new\r\n", error)) << error;
    EXPECT_TRUE(replaceFileAtomically("korva.bst", "new\r\n", error)) << error;
    std::string bytes;
    EXPECT_TRUE(readWholeFile("../sync/korvalin.bst", bytes, 100));
    EXPECT_EQ(bytes, "new\r\n");
    EXPECT_TRUE(readWholeFile("korva.bst", bytes, 100));
    EXPECT_EQ(bytes, "new\r\n");
    struct stat link {};
    EXPECT_EQ(lstat("korvalin.bst", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
    // A link there that leads nowhere is refused for what it is.
    ASSERT_EQ(symlink("../sync/missing.bst", "missing.bst"), 0);
    EXPECT_FALSE(replaceFileAtomically("missing.bst", "new\r\n", error));
    EXPECT_NE(error.find("leads to no file (No such file or directory)"), std::string::npos) << error;

    // Out again, and the tree away, relative as it was made.
    ASSERT_EQ(chdir(".."), 0);
    for (const char* name : {"game/korvalin.bst", "game/korva.bst", "game/missing.bst", "sync/korvalin.bst"})
        unlink(name);
    rmdir("game");
    rmdir("sync");
    for (; depth > 0; --depth) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(part.c_str()), 0);
    }
}

}  // namespace
