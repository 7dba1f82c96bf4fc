// SPDX-License-Identifier: GPL-3.0-or-later
// Long scripted sessions with random input, for each game: hours of virtual
// time, 100 000 keystrokes, SHIFT changes, mouse and joystick moves from
// fixed seeds. The program must neither crash nor complain, must run to the
// end of its script unless a key that ends it came, must keep its memory
// flat, and must write its high-score file only when a name was confirmed,
// and then well-formed.
#include "support/game_runner.h"
#include "support/script_generator.h"
#include "support/table_files.h"
#include "support/watched_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
#define KL_ENDURANCE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_ENDURANCE_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GeneratedScript;
using test::ScriptPlan;
using test::TableEntry;

constexpr int kEvents = 100000;
constexpr int kEventsPerSegment = 4000;
constexpr double kSessionQuitKeyShare = 0.1;  // sessions of some thousand events
constexpr int kMostSegments = 400;  // far more than the quit keys at that share need
constexpr long kMemoryMarginKib = 2048;

struct GameCase {
    Game game;
    const char* label;
    const char* tableFile;
    uint32_t seed;
};

const GameCase kGames[] = {
    {Game::Korvalinx, "korvalinx", "korvalin.bst", 0x6b6c0001},
    {Game::Classic, "classic", "korva.bst", 0x6b6c0002},
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << c.label; }

std::optional<std::string> readIfPresent(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return test::readFile(file);
}

bool readTable(const GameCase& c, const std::string& bytes, std::vector<TableEntry>& entries, std::string& problem) {
    return c.game == Game::Korvalinx ? test::readKorvalinTable(bytes, entries, problem)
                                     : test::readClassicTable(bytes, entries, problem);
}

// The table after a session: well-formed, ordered, and the table before with
// no more runs inserted than names could have been confirmed, each of them a
// run this session could have played.
void expectTableFollows(const GameCase& c, const std::optional<std::string>& before,
                        const std::optional<std::string>& after, const GeneratedScript& script,
                        const std::string& where) {
    if (!after) {
        EXPECT_FALSE(before) << where << ": " << c.tableFile << " has gone";
        return;
    }
    std::vector<TableEntry> entries;
    std::string problem;
    ASSERT_TRUE(readTable(c, *after, entries, problem)) << where << ": " << c.tableFile << " " << problem;
    for (size_t k = 1; k < entries.size(); ++k)
        EXPECT_GE(entries[k - 1].seconds, entries[k].seconds) << where << ": place " << k + 1 << " beats place " << k;

    std::vector<TableEntry> earlier =
        c.game == Game::Korvalinx ? test::defaultKorvalinTable() : test::defaultClassicTable();
    if (before) {
        ASSERT_TRUE(readTable(c, *before, earlier, problem)) << where << ": " << problem;
    }
    std::vector<TableEntry> fresh = test::newEntries(earlier, entries);
    EXPECT_LE(static_cast<int>(fresh.size()), script.enterKeys)
        << where << ": more new places than Enter keys that could confirm a name";
    EXPECT_TRUE(before || !fresh.empty() || c.game == Game::Classic) << where << ": a file of default places appeared";
    const int longestRun = static_cast<int>(script.endMs / 1000) + 1;
    for (const TableEntry& entry : fresh) {
        EXPECT_LE(entry.seconds, longestRun) << where << ": a run longer than the session";
        EXPECT_GE(entry.seconds, c.game == Game::Korvalinx ? 11 : 0) << where << ": a run that does not qualify";
        if (c.game == Game::Classic) {
            EXPECT_FALSE(entry.name.empty()) << where << ": an empty name was saved";
        }
    }
}

// How many progress shots were written: they come in order, so the count
// tells how far the script got. The last one must be a readable screen.
int progressShots(const fs::path& dir, const GeneratedScript& script, const std::string& where) {
    const int total = static_cast<int>(script.eventsBefore.size());
    int written = 0;
    while (written < total && fs::exists(dir / test::progressShotName(written + 1))) ++written;
    for (int k = written + 2; k <= total; ++k)
        EXPECT_FALSE(fs::exists(dir / test::progressShotName(k))) << where << ": progress shots out of order";
    if (written > 0) {
        test::Shot shot = test::readShot(dir / test::progressShotName(written));
        EXPECT_TRUE((shot.width == 320 && shot.height == 200) || (shot.width == 640 && shot.height == 400))
            << where << ": a shot of " << shot.width << "x" << shot.height;
    }
    return written;
}

void removeProgressShots(const fs::path& dir, const GeneratedScript& script) {
    for (size_t k = 1; k <= script.eventsBefore.size(); ++k)
        fs::remove(dir / test::progressShotName(static_cast<int>(k)));
}

// Nothing but the game's own table (and what the test put there) may remain,
// and the folder's save lock, which stays for good where a save needs it.
void expectOnlyFiles(const fs::path& dir, const std::set<std::string>& allowed, const std::string& where) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == ".korvalinx.lock") continue;
        EXPECT_TRUE(allowed.count(name) == 1) << where << ": the game left " << name;
    }
}

// Every tone asked for in order of time, within the run, and one the games
// can ask for: at least 37 Hz and at most the end crackle's 3817 Hz, from
// one unit (1/32 tick) to the classic time-out's 8 ticks. A wrapped or
// garbage frequency or duration shows here.
void expectTonesPlausible(const fs::path& log, const GeneratedScript& script, const std::string& where) {
    const std::vector<test::ToneEntry> tones = test::readToneLog(log);
    int64_t lastMs = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
        const test::ToneEntry& tone = tones[k];
        const std::string which = where + ": tone " + std::to_string(k + 1);
        ASSERT_TRUE(tone.timeMs >= lastMs && tone.timeMs <= script.endMs) << which << " at " << tone.timeMs << " ms";
        ASSERT_TRUE(tone.frequencyHz >= 37 && tone.frequencyHz <= 3817) << which << " of " << tone.frequencyHz << " Hz";
        ASSERT_TRUE(tone.units >= 1 && tone.units <= 8 * 32) << which << " of " << tone.units << " units";
        lastMs = tone.timeMs;
    }
    testing::Test::RecordProperty("tones", static_cast<int>(tones.size()));
}

// Enough of a long message to tell what went wrong.
std::string excerpt(const std::string& text) { return text.size() <= 2000 ? text : text.substr(0, 2000) + "..."; }

std::string describe(const GameCase& c, uint32_t seed, const GeneratedScript& script) {
    return std::string(c.label) + " seed " + std::to_string(seed) + " (" + std::to_string(script.events) + " events, " +
           std::to_string(script.endMs / 60000) + " virtual minutes)";
}

class Endurance : public testing::TestWithParam<GameCase> {};

// One program run through the whole script. Keys that would end the program
// from its resting screen are left out, so that it must last to the end.
TEST_P(Endurance, OneRunLastsTheWholeScriptInFlatMemory) {
    const GameCase& c = GetParam();
    ScriptPlan plan;
    plan.game = c.game;
    plan.events = kEvents;
    plan.quitKeyShare = 0;
    plan.toneLog = "tones.txt";
    const GeneratedScript script = test::generateScript(c.seed, plan);
    const std::string where = describe(c, c.seed, script);
    ASSERT_GE(script.endMs, 2 * 3600 * 1000) << where << ": fewer than two hours";

    test::ScratchDir dir;
    test::MemoryTrace trace;
    test::RunResult result = test::runHeadlessWatched(c.game, dir.path(), script.text, trace);
    EXPECT_EQ(result.exitStatus, 0) << where << "\n" << excerpt(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.empty()) << where << "\n" << excerpt(result.errorOutput);
    const int shots = progressShots(dir.path(), script, where);
    EXPECT_EQ(shots, static_cast<int>(script.eventsBefore.size()))
        << where << ": the program ended after about " << (shots > 0 ? script.eventsBefore[shots - 1] : 0) << " events";
    removeProgressShots(dir.path(), script);
    const std::optional<std::string> table = readIfPresent(dir / c.tableFile);
    expectTableFollows(c, std::nullopt, table, script, where);
    expectTonesPlausible(dir / plan.toneLog, script, where);
    fs::remove(dir / plan.toneLog);
    expectOnlyFiles(dir.path(), {c.tableFile}, where);
    RecordProperty("virtual_minutes", static_cast<int>(script.endMs / 60000));
    RecordProperty("table_written", table ? "yes" : "no");

#ifdef KL_ENDURANCE_SANITIZED
    // Shadow memory and the quarantine grow by design: nothing to compare.
    RecordProperty("memory", "not watched under the sanitizers");
#else
    // Reading the long script makes a peak at the start that is given back;
    // from then on the resident size must stay where it settled.
    ASSERT_GE(trace.samples.size(), 20u) << where << ": the run was too short to watch";
    const long settledKib = test::largestResident(trace, 0.2, 0.4);
    const long lateKib = test::largestResident(trace, 0.8, 1.0);
    EXPECT_LE(lateKib, settledKib + kMemoryMarginKib)
        << where << ": " << settledKib << " KiB resident in the second fifth of the run, " << lateKib
        << " KiB at its end";
    RecordProperty("resident_kib_settled", std::to_string(settledKib));
    RecordProperty("resident_kib_late", std::to_string(lateKib));
    RecordProperty("resident_kib_peak", std::to_string(trace.peakResidentKib));
#endif
}

// Program runs one after another on the same folder, as a player's sessions
// are, until 100 000 events have been taken. Every key may come, so a
// session may end early by a key that ends the program; every third one has
// no Enter that could confirm a name and must leave the table untouched.
TEST_P(Endurance, SessionsOnOneFolderWriteTheTableOnlyForConfirmedNames) {
    const GameCase& c = GetParam();
    test::ScratchDir dir;
    std::set<std::string> allowed{c.tableFile};
    const fs::path title = fs::path(test::programPath(Game::Korvalinx)).parent_path() / "play" / "korvalin.ttl";
    if (c.game == Game::Korvalinx && fs::exists(title)) {
        fs::copy_file(title, dir / "korvalin.ttl");
        allowed.insert("korvalin.ttl");
    }

    int taken = 0;
    int endedEarly = 0;
    int tableChanges = 0;
    int segment = 0;
    for (; taken < kEvents; ++segment) {
        ASSERT_LT(segment, kMostSegments) << c.label << ": only " << taken << " events taken";
        const bool unconfirmed = segment % 3 == 2;
        ScriptPlan plan;
        plan.game = c.game;
        plan.events = kEventsPerSegment;
        plan.quitKeyShare = kSessionQuitKeyShare;
        plan.enter = !unconfirmed                 ? test::EnterKeys::Free
                     : c.game == Game::Korvalinx ? test::EnterKeys::AfterBackspaces
                                                 : test::EnterKeys::None;
        const uint32_t seed = c.seed + 1000 + static_cast<uint32_t>(segment);
        const GeneratedScript script = test::generateScript(seed, plan);
        const std::string where = "session " + std::to_string(segment + 1) + ", " + describe(c, seed, script);

        const std::optional<std::string> before = readIfPresent(dir / c.tableFile);
        test::RunResult result = test::runHeadless(c.game, dir.path(), script.text);
        EXPECT_EQ(result.exitStatus, 0) << where << "\n" << excerpt(result.errorOutput);
        EXPECT_TRUE(result.errorOutput.empty()) << where << "\n" << excerpt(result.errorOutput);

        const int total = static_cast<int>(script.eventsBefore.size());
        const int shots = progressShots(dir.path(), script, where);
        if (shots < total) {
            // It ended early: a key that ends it must have come after the
            // shot before the last one written and before the first missing.
            ++endedEarly;
            const int quitKeysUpToMissing = script.quitKeysBefore[shots];
            const int quitKeysBeforeWindow = shots >= 2 ? script.quitKeysBefore[shots - 2] : 0;
            EXPECT_GT(quitKeysUpToMissing, quitKeysBeforeWindow)
                << where << ": the program ended after event " << (shots > 0 ? script.eventsBefore[shots - 1] : 0)
                << " with no key that ends it";
        }
        taken += shots > 0 ? script.eventsBefore[shots - 1] : 0;
        removeProgressShots(dir.path(), script);

        const std::optional<std::string> after = readIfPresent(dir / c.tableFile);
        tableChanges += before != after;
        if (unconfirmed)
            EXPECT_EQ(before, after) << where << ": the table changed without a confirmed name";
        else
            expectTableFollows(c, before, after, script, where);
        expectOnlyFiles(dir.path(), allowed, where);
        if (HasFailure()) break;  // the first failing session tells the story
    }
    RecordProperty("events_taken", taken);
    RecordProperty("sessions", segment);
    RecordProperty("sessions_ended_early", endedEarly);
    RecordProperty("sessions_that_changed_the_table", tableChanges);
}

INSTANTIATE_TEST_SUITE_P(Games, Endurance, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<GameCase>& param) { return std::string(param.param.label); });

}  // namespace
