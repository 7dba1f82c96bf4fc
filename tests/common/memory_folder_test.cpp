// SPDX-License-Identifier: GPL-3.0-or-later
// A memory folder in place of the current folder: the games find, read and
// save their files in it by the same rules as on disk, its saves are kept in
// order, and where it takes the outputs, none of them reaches the disk.
#include "common/data_file.h"
#include "host/files/memory_folder.h"
#include "host/files/output_file.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Checks that lookup, reading, saving and output writing behave through a memory folder as the
// tests expect of a real one. The scratch folder is the current folder throughout, so a file that
// slipped past the memory folder would turn up there. A test switches the memory folder on with
// host::useMemoryFolder and off again with nullptr before it looks at the disk or at what was
// collected.
class MemoryFolderTest : public ::testing::Test {
protected:
    MemoryFolderTest() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
    // Unhooks the memory folder and leaves the scratch folder while memory_ and dir_ still exist;
    // members are destroyed only after this body.
    ~MemoryFolderTest() override {
        host::useMemoryFolder(nullptr);
        fs::current_path(previous_);
    }
    // The same file on disk and in memory.
    void put(const std::string& name, const std::string& bytes) {
        test::writeFile(dir_ / name, bytes);
        memory_.put(name, bytes);
    }

    test::ScratchDir dir_;
    fs::path previous_;
    host::MemoryFolder memory_;
};

TEST_F(MemoryFolderTest, FindsAndReadsAsTheFolderOnDisk) {
    // Both spellings differ from korvalin.bst only in case, so disk and memory must pick the same
    // one; korva.bst also has an exact match.
    put("KORVALIN.BST", "upper");
    put("Korvalin.Bst", "mixed");
    put("korva.bst", "exact");
    put("KORVA.BST", "capitals");
    std::string longLines;
    // Lines of 0, 37, 74 up to 1073 characters, ending in LF and CRLF by turns.
    for (int i = 0; i < 30; ++i) longLines += std::string(static_cast<size_t>(i * 37), 'x') + (i % 2 ? "\r\n" : "\n");
    put("lines.txt", longLines);
    const FileReading readings[] = {{3}, {1 << 20}, {1 << 20, 10}, {50, 10}, {0}};
    for (const char* name : {"korvalin.bst", "korva.bst", "lines.txt", "missing.bst"}) {
        const std::string onDisk = findDataFile(name);
        std::vector<std::string> diskReads;
        for (const FileReading& reading : readings) {
            std::string bytes;
            // "(none)" marks a failed read, so it cannot pass for a read that gave no bytes.
            diskReads.push_back(readDataFile(onDisk, reading, bytes) ? bytes : "(none)");
        }
        host::useMemoryFolder(&memory_);
        EXPECT_EQ(findDataFile(name), onDisk) << name;
        for (size_t i = 0; i < std::size(readings); ++i) {
            std::string bytes;
            EXPECT_EQ(readDataFile(onDisk, readings[i], bytes) ? bytes : "(none)", diskReads[i]) << name << " " << i;
        }
        host::useMemoryFolder(nullptr);
    }
}

TEST_F(MemoryFolderTest, SavesAreKeptInOrderAndNeverReachTheDisk) {
    // Put into memory_ alone, since put() would also write to the scratch folder, which must be
    // empty at the end.
    memory_.put("korvalin.bst", "old");
    host::useMemoryFolder(&memory_);
    std::string error;
    std::vector<std::pair<bool, std::string>> seen;
    auto update = [&](const std::string& name, const std::string& bytes) {
        return updateFileAtomically(
            name, FileReading{2},
            [&](bool exists, const std::string& current, std::string& replacement, std::string&) {
                seen.emplace_back(exists, current);
                replacement = bytes;
                return true;
            },
            error);
    };
    EXPECT_TRUE(update("korvalin.bst", "first"));
    EXPECT_TRUE(update("korva.bst", "new"));
    EXPECT_TRUE(update("korvalin.bst", "second"));
    // A save that refuses writes nothing.
    EXPECT_FALSE(updateFileAtomically(
        "korvalin.bst", FileReading{10},
        [](bool, const std::string&, std::string&, std::string& why) {
            why = "no";
            return false;
        },
        error));
    EXPECT_EQ(error, "no");
    host::useMemoryFolder(nullptr);
    // FileReading{2} cuts "old" to "ol". The "fi" shows that the third save read what the first
    // one wrote.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{true, "ol"}, {false, ""}, {true, "fi"}}));
    // A name saved twice is listed twice; the table put in beforehand and the refused save are not
    // listed.
    EXPECT_EQ(memory_.saves(), (std::vector<host::NamedBytes>{
                                   {"korvalin.bst", "first"}, {"korva.bst", "new"}, {"korvalin.bst", "second"}}));
    EXPECT_EQ(memory_.files(), (std::vector<host::NamedBytes>{{"korva.bst", "new"}, {"korvalin.bst", "second"}}));
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(MemoryFolderTest, TakesTheOutputsWhereAskedAndOnlyThere) {
    host::MemoryFolder outputs(true);
    host::useMemoryFolder(&outputs);
    std::string error;
    EXPECT_TRUE(host::writeOutputFile("../shot.png", "picture", error)) << error;
    // On Linux a write to /dev/full fails for lack of space, so success here means the device was
    // not written to.
    EXPECT_TRUE(host::writeOutputFile("/dev/full", "lost", error)) << error;
    host::OutputFile log;
    ASSERT_TRUE(log.open("tones.log", error)) << error;
    EXPECT_TRUE(log.write("1 2 3\n", error));
    EXPECT_TRUE(log.write("4 5 6\n", error));
    EXPECT_TRUE(log.finish(error));
    // A second output of the same name replaces the first, while the two writes to the open log
    // are joined.
    EXPECT_TRUE(host::writeOutputFile("../shot.png", "again", error));
    host::useMemoryFolder(nullptr);
    EXPECT_EQ(outputs.outputs(), (std::vector<host::NamedBytes>{
                                     {"../shot.png", "again"}, {"/dev/full", "lost"}, {"tones.log", "1 2 3\n4 5 6\n"}}));
    EXPECT_TRUE(fs::is_empty(dir_.path()));
    // This name leads out of the scratch folder, so the check for an empty folder would miss it.
    EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "shot.png"));

    // A memory folder for the data alone lets the outputs through.
    host::useMemoryFolder(&memory_);
    EXPECT_TRUE(host::writeOutputFile("log.txt", "kept", error)) << error;
    host::useMemoryFolder(nullptr);
    EXPECT_EQ(test::readFile(dir_ / "log.txt"), "kept");
    EXPECT_TRUE(memory_.outputs().empty());
}

}  // namespace
