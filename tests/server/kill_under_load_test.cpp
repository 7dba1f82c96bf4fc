// SPDX-License-Identifier: GPL-3.0-or-later
// Many clients send runs at once over loopback; the server is killed with
// SIGKILL in the middle. Started again on the same database, it has every
// run it acknowledged, and the database is whole.
#include "server_fixtures.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using serverTest::Kind;

// Twelve client threads post runs to a server process and note the id and name of each one
// answered with 201, while the main thread waits for 60 such answers and then kills the process.
// The threads share the map and two counters under one mutex. After the join the test checks a
// SQLite file directly, starts a second process with the same options, and so on the same
// database, and asks it for the noted runs by id.
class KillUnderLoadTest : public ::testing::TestWithParam<Kind> {};

TEST_P(KillUnderLoadTest, EveryAcknowledgedRunOutlivesTheKill) {
    serverTest::ServerFolder folder;
    const std::string database = serverTest::freshDatabase(GetParam(), folder);
    if (database.empty()) GTEST_SKIP() << "PostgreSQL is not installed";
    const std::vector<std::string> options{"--database", database, "--submissions-per-minute", "0",
                                           "--requests-per-minute", "0", "--replay-workers", "4"};
    auto server = std::make_unique<serverTest::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->errorOutput();
    // Kept now, since killHard sets the port to 0 and the second process gets a port of its own.
    const int port = server->port();

    constexpr int kClients = 12;
    constexpr int kRunsEach = 30;       // no client sends more
    constexpr int kKillAfter = 60;      // acknowledgements before the kill
    std::mutex mutex;
    std::condition_variable acknowledged;
    std::map<int64_t, std::string> runs;  // acknowledged: id -> name
    std::atomic<int> answers{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60, 0);
            for (int r = 0; r < kRunsEach; ++r) {
                const std::string name = "C" + std::to_string(c) + "R" + std::to_string(r);
                auto result = client.Post("/api/v1/runs", serverTest::classicSession(name), "text/plain");
                // A run that was stored but whose answer got lost is not in the map, so the test
                // claims nothing about it.
                if (!result) break;  // the server is gone
                if (result->status != 201) continue;
                const nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
                // The count rises under the mutex the waiter holds while it tests its condition;
                // otherwise the notice could fall between that test and its sleep and be lost.
                std::lock_guard<std::mutex> lock(mutex);
                runs[body["run"]["id"].get<int64_t>()] = name;
                ++answers;
                acknowledged.notify_all();
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;  // so that the wait below ends however it goes
            acknowledged.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        acknowledged.wait(lock, [&] { return answers >= kKillAfter || finished == kClients; });
    }
    server->killHard();
    // Answers that reached a client before the kill may still be noted after it, so the map is
    // read without the mutex only once the threads have ended.
    for (std::thread& client : clients) client.join();
    // The wait also ends when the twelve clients give up early, and then too few runs are here. A
    // repeated id would overwrite its entry and count once.
    ASSERT_GE(runs.size(), static_cast<size_t>(kKillAfter));

    if (GetParam() == Kind::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    // The new process starts before the old object is destroyed. That one has no pid left after
    // killHard, so its destructor just removes its error file.
    server = std::make_unique<serverTest::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->errorOutput();
    httplib::Client client("127.0.0.1", server->port());
    for (const auto& [id, name] : runs) {
        auto result = client.Get("/api/v1/runs/" + std::to_string(id));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << "run " << id << " (" << name << ") was acknowledged and is gone";
        EXPECT_EQ(nlohmann::json::parse(result->body)["name"], name);
    }
    // And the server takes runs again.
    auto after = client.Post("/api/v1/runs", serverTest::classicSession("Danach"), "text/plain");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 201) << after->body;
}

INSTANTIATE_TEST_SUITE_P(Databases, KillUnderLoadTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const auto& param) { return serverTest::kindName(param.param); });

}  // namespace
