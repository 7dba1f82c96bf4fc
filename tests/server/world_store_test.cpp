// SPDX-License-Identifier: GPL-3.0-or-later
// The world table's records on both databases, a real SQLite file and a
// real PostgreSQL server: the schema made and kept, one recording per
// digest however often and however concurrently it is sent, a run kept once
// however many recordings of its session hold it, the table's order,
// periods and places, hidden runs, and names kept as the text they are.
#include "server_fixtures.h"

#include "server/database.h"
#include "server/digest.h"
#include "server/world_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using server::ConfirmedRun;
using server::NewRecording;
using server::StoredRun;
using server::WorldStore;

std::string sha256Of(const std::string& text) { return server::sha256Hex(text); }

using serverTest::Kind;

class WorldStoreTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        location_ = serverTest::freshDatabase(GetParam(), folder_);
        if (location_.empty()) GTEST_SKIP() << "PostgreSQL is not installed";
        database_ = server::openDatabase(location_, 5000);
        connection_ = database_->connect();
        server::migrateSchema(*connection_);
    }

    NewRecording recording(const std::string& digest, std::vector<ConfirmedRun> runs, int64_t receivedAt = 1000,
                           const std::string& game = "korvalinx") {
        return NewRecording{digest, game, KL_VERSION, "program " + game + "\n" + digest, 5000000, receivedAt, runs};
    }

    serverTest::ServerFolder folder_;
    std::string location_;
    std::unique_ptr<server::Database> database_;
    std::unique_ptr<server::Connection> connection_;
};

std::string names(const std::vector<StoredRun>& runs) {
    std::string text;
    for (const StoredRun& run : runs) text += run.name + "=" + std::to_string(run.seconds) + ";";
    return text;
}

TEST_P(WorldStoreTest, SchemaIsMadeOnceAndANewerOneIsRefused) {
    EXPECT_EQ(server::schemaVersion(*connection_), server::kSchemaVersion);
    server::migrateSchema(*connection_);  // again: nothing to do
    EXPECT_EQ(server::schemaVersion(*connection_), server::kSchemaVersion);
    connection_->run("UPDATE schema_version SET version = ?", {int64_t{server::kSchemaVersion + 1}});
    EXPECT_THROW(server::migrateSchema(*connection_), server::DatabaseError);
}

TEST_P(WorldStoreTest, TheSameRecordingTwiceIsStoredOnce) {
    WorldStore store(*connection_);
    const auto first = store.add(recording("d1", {{"Anna      ", 95}, {"Bob       ", 20}}));
    EXPECT_TRUE(first.added);
    ASSERT_EQ(first.runs.size(), 2u);
    const auto second = store.add(recording("d1", {{"Anna      ", 95}, {"Bob       ", 20}}));
    EXPECT_FALSE(second.added);
    ASSERT_EQ(second.runs.size(), 2u);
    EXPECT_EQ(second.runs[0].id, first.runs[0].id);
    EXPECT_EQ(names(store.table("korvalinx", 0, 100)), "Anna=95;Bob=20;");
    EXPECT_TRUE(store.find("d1").has_value());
    EXPECT_FALSE(store.find("d2").has_value());
}

TEST_P(WorldStoreTest, SentAtOnceFromManyConnectionsItIsStillOneRecording) {
    std::vector<std::thread> senders;
    std::vector<int64_t> ids(8, 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        senders.emplace_back([&, i] {
            std::unique_ptr<server::Connection> own = database_->connect();
            WorldStore store(*own);
            ids[i] = store.add(recording("same", {{"Anna      ", 95}})).runs.at(0).id;
        });
    }
    for (std::thread& sender : senders) sender.join();
    for (int64_t id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(WorldStore(*connection_).table("korvalinx", 0, 100).size(), 1u);
}

TEST_P(WorldStoreTest, TheTableIsBestFirstWithTiesInTheOrderTheyCame) {
    WorldStore store(*connection_);
    store.add(recording("a", {{"Anna", 50}}));
    store.add(recording("b", {{"Bob", 70}}));
    store.add(recording("c", {{"Cleo", 50}}));
    store.add(recording("d", {{"Dora", 90}}, 1000, "korvalinx-classic"));
    const auto table = store.table("korvalinx", 0, 100);
    EXPECT_EQ(names(table), "Bob=70;Anna=50;Cleo=50;");
    EXPECT_EQ(store.place(table[0], 0), 1);
    EXPECT_EQ(store.place(table[1], 0), 2);
    EXPECT_EQ(store.place(table[2], 0), 3);
    EXPECT_EQ(names(store.table("korvalinx", 0, 2)), "Bob=70;Anna=50;");
    EXPECT_EQ(names(store.table("korvalinx-classic", 0, 100)), "Dora=90;");
}

TEST_P(WorldStoreTest, APeriodHoldsOnlyTheRunsThatCameWithinIt) {
    WorldStore store(*connection_);
    store.add(recording("old", {{"Alt", 99}}, 1000));
    store.add(recording("new", {{"Neu", 10}}, 5000));
    EXPECT_EQ(names(store.table("korvalinx", 4000, 100)), "Neu=10;");
    const auto recent = store.table("korvalinx", 4000, 100);
    EXPECT_EQ(store.place(recent[0], 4000), 1);
    EXPECT_EQ(store.place(recent[0], 0), 2);
}

TEST_P(WorldStoreTest, AHiddenRunLeavesTheTableAndItsRecordingIsNotGiven) {
    WorldStore store(*connection_);
    const int64_t id = store.add(recording("h", {{"Mogel", 99}})).runs.at(0).id;
    store.add(recording("k", {{"Ehrlich", 10}}));
    EXPECT_TRUE(store.recordingOf(id).has_value());
    EXPECT_TRUE(store.setHidden(id, true));
    EXPECT_EQ(names(store.table("korvalinx", 0, 100)), "Ehrlich=10;");
    EXPECT_FALSE(store.recordingOf(id).has_value());
    EXPECT_TRUE(store.run(id)->hidden);
    EXPECT_TRUE(store.setHidden(id, false));
    EXPECT_EQ(names(store.table("korvalinx", 0, 100)), "Mogel=99;Ehrlich=10;");
    EXPECT_FALSE(store.setHidden(id + 100, true));
}

// A page sends its session's recording after each run it confirmed, so a
// later recording of the session holds the earlier runs again: each is kept
// once, whichever of the two comes first. A run of another session, and a
// run at the same place of a recording that only begins like the session,
// but gives another name or time there, are runs of their own.
TEST_P(WorldStoreTest, ARunSentAgainInALongerRecordingOfItsSessionIsKeptOnce) {
    auto session = [](const std::string& start, const std::string& events, const std::string& endSeconds) {
        return "# A session of korvalinx " KL_VERSION ", recorded in the page.\nprogram korvalinx " KL_VERSION
               "\nstart " + start + "\nmouse yes\njoystick yes\nfile korvalin.bst none\n" + events + "at " + endSeconds +
               " shot s.png\nat " + endSeconds + " close\nend sha256 " + std::string(64, '0') + "\n";
    };
    const std::string firstRun = "at 1 key Enter\nat 9 key A\nat 9.2 key Enter\n";
    const std::string secondRun = "at 20 key Enter\nat 29 key B\nat 29.1 key Enter\n";
    auto sent = [&](const std::string& text, std::vector<ConfirmedRun> runs) {
        return WorldStore(*connection_).add(NewRecording{sha256Of(text), "korvalinx", KL_VERSION, text, 5000000, 1000, runs});
    };
    const auto first = sent(session("12:00:00", firstRun, "9.3"), {{"Anna      ", 5}});
    const auto both = sent(session("12:00:00", firstRun + secondRun, "30"), {{"Anna      ", 5}, {"Bert      ", 3}});
    ASSERT_EQ(both.runs.size(), 2u);
    EXPECT_EQ(both.runs[0].id, first.runs.at(0).id);
    EXPECT_NE(both.runs[1].id, first.runs.at(0).id);
    EXPECT_EQ(names(WorldStore(*connection_).table("korvalinx", 0, 100)), "Anna=5;Bert=3;");

    // The longer one first, then the shorter.
    const auto longer = sent(session("13:00:00", firstRun + secondRun, "30"), {{"Cleo      ", 7}, {"Dora      ", 2}});
    const auto shorter = sent(session("13:00:00", firstRun, "9.25"), {{"Cleo      ", 7}});
    EXPECT_EQ(shorter.runs.at(0).id, longer.runs.at(0).id);
    EXPECT_EQ(shorter.runs.at(0).digest, longer.runs.at(0).digest) << "the run's recording is the one it came in first";

    // The same input from another start, and another run where the session's was.
    sent(session("12:00:01", firstRun, "9.3"), {{"Anna      ", 5}});
    sent(session("12:00:00", firstRun + "at 9.25 key x\n", "10"), {{"Anna      ", 6}});
    EXPECT_EQ(names(WorldStore(*connection_).table("korvalinx", 0, 100)), "Cleo=7;Anna=6;Anna=5;Anna=5;Bert=3;Dora=2;");
    const auto table = WorldStore(*connection_).table("korvalinx", 0, 100);
    EXPECT_EQ(WorldStore(*connection_).place(table.back(), 0), 6);
}

TEST_P(WorldStoreTest, NamesWithSqlAndHtmlAreKeptAsTheTextTheyAre) {
    WorldStore store(*connection_);
    const std::vector<std::string> typed = {"'; DROP TA", "<b>x</b>\"", "Robert'); ", "\x84\x94\x81\xe1 \\%_"};
    for (size_t i = 0; i < typed.size(); ++i)
        store.add(recording("n" + std::to_string(i), {{typed[i], static_cast<int>(40 - i)}}));
    const auto table = store.table("korvalinx", 0, 100);
    ASSERT_EQ(table.size(), typed.size());
    EXPECT_EQ(table[0].name, "'; DROP TA");
    EXPECT_EQ(table[1].name, "<b>x</b>\"");
    EXPECT_EQ(table[2].name, "Robert');");
    EXPECT_EQ(table[3].name, "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \\%_") << "code page 437 shown in UTF-8";
    EXPECT_EQ(*store.recordingOf(table[0].id), "program korvalinx\nn0");
}

INSTANTIATE_TEST_SUITE_P(Databases, WorldStoreTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const auto& param) { return serverTest::kindName(param.param); });

TEST(WorldStore, WritersOfOneSqliteFileTakeTurnsInsteadOfGivingUp) {
    // A wait of a millisecond for the file's lock: writers that met in
    // SQLite's lock would soon give up. They meet in this process first.
    serverTest::ServerFolder folder;
    std::unique_ptr<server::Database> database = server::openDatabase((folder / "world.db").string(), 1);
    server::migrateSchema(*database->connect());
    std::vector<std::thread> writers;
    std::atomic<int> stored{0}, unavailable{0};
    for (int w = 0; w < 8; ++w) {
        writers.emplace_back([&, w] {
            std::unique_ptr<server::Connection> own = database->connect();
            WorldStore store(*own);
            for (int r = 0; r < 25; ++r) {
                const std::string digest = "w" + std::to_string(w) + "r" + std::to_string(r);
                try {
                    store.add(NewRecording{digest, "korvalinx", KL_VERSION, digest, 1000000, 1000, {{"Anna      ", r}}});
                    if (r % 5 == 0) store.setHidden(store.find(digest)->runs.at(0).id, true);
                    ++stored;
                } catch (const server::DatabaseUnavailable&) {
                    ++unavailable;
                }
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(unavailable, 0);
    EXPECT_EQ(stored, 200);
    std::unique_ptr<server::Connection> reader = database->connect();
    EXPECT_EQ(WorldStore(*reader).table("korvalinx", 0, 1000).size(), 160u);
}

TEST(WorldStore, AnUnreachablePostgresServerIsUnavailableNotAnError) {
    EXPECT_THROW(server::openDatabase("postgresql:///none?host=/nonexistent-folder", 1000)->connect(),
                 server::DatabaseUnavailable);
}

TEST(WorldStore, ThePostgresPasswordIsNeverShown) {
    const std::string shown =
        server::openDatabase("postgresql://world:secret@db.example.org:5433/world?password=other", 1000)->shown();
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("other"), std::string::npos) << shown;
    EXPECT_NE(shown.find("db.example.org:5433/world"), std::string::npos) << shown;
}

}  // namespace
