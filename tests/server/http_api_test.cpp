// SPDX-License-Identifier: GPL-3.0-or-later
// The server program over HTTP, as the page and the desktop's command use
// it, on a real SQLite file and a real PostgreSQL server: runs accepted with
// the score and place their replay gives, the same recording twice one run,
// every kind of tampering and every limit refused with its reason, the
// table, the runs, their recordings, the page, moderation, the rate limit,
// other sites, and a database that cannot be reached.
#include "server_fixtures.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using nlohmann::json;
using serverTest::classicSession;
using serverTest::korvalinxSession;

constexpr const char* kToken = "moderator-token-0123456789";

using serverTest::Kind;

struct Reply {
    int status = 0;
    json body;
    std::string text;
    httplib::Headers headers;
    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class HttpApiTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        database_ = serverTest::freshDatabase(GetParam(), folder_);
        if (database_.empty()) GTEST_SKIP() << "PostgreSQL is not installed";
        std::ofstream(folder_ / "token") << kToken << "\n";
    }

    // The server with these options besides its database.
    void start(std::vector<std::string> options = {}) {
        std::vector<std::string> all{"--database", database_, "--admin-token-file", (folder_ / "token").string(),
                                     "--submissions-per-minute", "0", "--requests-per-minute", "0"};
        all.insert(all.end(), options.begin(), options.end());
        server_ = std::make_unique<serverTest::ServerProcess>(all);
        ASSERT_TRUE(server_->running()) << server_->errorOutput();
    }

    Reply request(const std::string& method, const std::string& path, const std::string& body = "",
                  const std::string& type = "application/json", const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_read_timeout(60, 0);
        httplib::Result result = method == "GET"       ? client.Get(path, headers)
                                 : method == "OPTIONS" ? client.Options(path, headers)
                                                       : client.Post(path, headers, body, type);
        Reply reply;
        if (!result) {
            ADD_FAILURE() << method << " " << path << " got no answer: " << httplib::to_string(result.error());
            return reply;
        }
        reply.status = result->status;
        reply.text = result->body;
        reply.headers = result->headers;
        reply.body = json::parse(result->body, nullptr, false);
        return reply;
    }

    Reply submit(const std::string& recording, json claims = json::object(), const httplib::Headers& headers = {}) {
        claims["recording"] = recording;
        return request("POST", "/api/v1/runs", claims.dump(), "application/json", headers);
    }

    std::string error(const Reply& reply) {
        return reply.body.is_object() && reply.body.contains("error") ? reply.body["error"].get<std::string>() : reply.text;
    }

    serverTest::ServerFolder folder_;
    std::string database_;
    std::unique_ptr<serverTest::ServerProcess> server_;
};

TEST_P(HttpApiTest, ARunIsAcceptedWithTheScoreAndPlaceItsReplayGives) {
    start();
    const std::string recording = korvalinxSession("Anna");
    const Reply first = submit(recording, {{"name", "Anna"}, {"seconds", 2}});
    ASSERT_EQ(first.status, 201) << first.text;
    EXPECT_EQ(first.body["seconds"], 2);
    EXPECT_EQ(first.body["place"], 1);
    EXPECT_EQ(first.body["run"]["name"], "Anna");
    EXPECT_EQ(first.body["run"]["time"], "0:02");
    EXPECT_TRUE(first.body["new"].get<bool>());
    const int64_t id = first.body["run"]["id"];

    // The same recording again: the same run, the same answer, one row.
    const Reply second = request("POST", "/api/v1/runs", recording, "text/plain");
    ASSERT_EQ(second.status, 200) << second.text;
    EXPECT_FALSE(second.body["new"].get<bool>());
    EXPECT_EQ(second.body["run"]["id"], id);
    EXPECT_EQ(second.body["place"], 1);

    const Reply table = request("GET", "/api/v1/table?game=korvalinx&period=day");
    ASSERT_EQ(table.status, 200);
    ASSERT_EQ(table.body["runs"].size(), 1u);
    EXPECT_EQ(table.body["runs"][0]["name"], "Anna");
    EXPECT_EQ(table.body["runs"][0]["place"], 1);
    EXPECT_EQ(table.body["runs"][0]["watch"],
              "/korvalinx.html?replay=%2Fapi%2Fv1%2Fruns%2F" + std::to_string(id) + "%2Frecording");

    const Reply run = request("GET", "/api/v1/runs/" + std::to_string(id));
    ASSERT_EQ(run.status, 200);
    EXPECT_EQ(run.body["seconds"], 2);
    EXPECT_EQ(run.body["version"], KL_VERSION);
    const Reply text = request("GET", "/api/v1/runs/" + std::to_string(id) + "/recording");
    ASSERT_EQ(text.status, 200);
    EXPECT_EQ(text.text, recording);
    EXPECT_EQ(text.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(text.headers.count("Cache-Control"), 1u);
    EXPECT_EQ(request("GET", "/api/v1/runs/99999").status, 404);
}

TEST_P(HttpApiTest, ClassicRunsHaveTheirOwnTableAndPlaces) {
    start();
    ASSERT_EQ(submit(classicSession("Bob")).status, 201);
    const Reply other = submit(classicSession("Dora"));
    ASSERT_EQ(other.status, 201) << other.text;
    EXPECT_EQ(other.body["place"], 2) << "the same time as Bob, who came first";
    const Reply table = request("GET", "/api/v1/table?game=korvalinx-classic");
    ASSERT_EQ(table.body["runs"].size(), 2u);
    EXPECT_EQ(table.body["runs"][0]["name"], "Bob");
    EXPECT_EQ(table.body["runs"][1]["name"], "Dora");
    EXPECT_EQ(request("GET", "/api/v1/table?game=korvalinx").body["runs"].size(), 0u);
}

TEST_P(HttpApiTest, OnlyWhatTheSessionSavedCountsNeverTheTableItCarried) {
    start();
    std::string table = "\"Mogel     \",30000\r\n";
    for (int i = 0; i < 9; ++i) table += "\"          \",0\r\n";
    const Reply reply = submit(korvalinxSession("Anna", table));
    ASSERT_EQ(reply.status, 201) << reply.text;
    ASSERT_EQ(reply.body["runs"].size(), 1u);
    EXPECT_EQ(reply.body["runs"][0]["name"], "Anna");
    const Reply claimed = submit(korvalinxSession("Eva", table), {{"name", "Mogel"}});
    EXPECT_EQ(claimed.status, 422);
    EXPECT_NE(error(claimed).find("not one the recording replays to"), std::string::npos) << claimed.text;
}

struct Tampering {
    const char* name;
    std::string recording;
    json claims;
    int status;
    const char* reason;
};

std::vector<Tampering> tamperings() {
    const std::string good = korvalinxSession("Anna");
    return {
        {"ChangedKeyTime", serverTest::changed(good, "at 8 type", "at 8.25 type"), {}, 422, "changed or damaged"},
        {"ChangedKeyTimeResealed", serverTest::resealed(serverTest::changed(good, "at 8 type", "at 3 type")), {}, 422,
         "confirmed no name"},
        {"ChangedClaimedScore", good, {{"seconds", 2000}}, 422, "of 2000 s is not one the recording replays to"},
        {"NameNotTyped", good, {{"name", "Cheater"}}, 422, "\"Cheater\" is not one"},
        {"NameTypedInTheRunNotTheTable", serverTest::resealed(serverTest::changed(good, "at 8.5 key Enter", "at 8.5 key Esc")),
         {}, 422, "confirmed no name"},
        {"OtherVersion", serverTest::sealedBy("0.9.0", "korvalinx", "at 1 key Enter\n", ""), {}, 422,
         "recorded by korvalinx 0.9.0"},
        {"CutShort", good.substr(0, good.rfind("end sha256")), {}, 422, "cut short"},
        {"Damaged", serverTest::changed(good, "type Anna", "type Anne"), {}, 422, "changed or damaged"},
        {"NotARecording", "at 1 key Enter\n", {}, 422, "does not name its program"},
    };
}

TEST_P(HttpApiTest, EveryTamperingIsRefusedWithItsReason) {
    start();
    for (const Tampering& t : tamperings()) {
        const Reply reply = submit(t.recording, t.claims);
        EXPECT_EQ(reply.status, t.status) << t.name << ": " << reply.text;
        EXPECT_NE(error(reply).find(t.reason), std::string::npos) << t.name << ": " << reply.text;
    }
    EXPECT_EQ(request("GET", "/api/v1/table").body["runs"].size(), 0u) << "nothing refused is stored";
}

TEST_P(HttpApiTest, BodiesThatAreNoSubmissionAreRefused) {
    start();
    const std::string binary("\x00\x01\xfe\xff\x80", 5);
    EXPECT_EQ(request("POST", "/api/v1/runs", binary, "text/plain").status, 422);
    EXPECT_EQ(request("POST", "/api/v1/runs", "{\"recording\": \"\xff\"}").status, 400);
    EXPECT_EQ(request("POST", "/api/v1/runs", "recording=x", "application/x-www-form-urlencoded").status, 415);
    EXPECT_EQ(request("POST", "/api/v1/runs", "{\"recording\": [1]}").status, 400);
}

TEST_P(HttpApiTest, NamesWithSqlAndHtmlAreKeptAsTextAndShownEscaped) {
    start();
    const std::string name = "<b>'--;x";
    const Reply reply = submit(classicSession(name));
    ASSERT_EQ(reply.status, 201) << reply.text;
    EXPECT_EQ(reply.body["run"]["name"], name);
    const Reply named = submit(classicSession("'); DROP"));
    ASSERT_EQ(named.status, 201) << named.text;
    EXPECT_EQ(request("GET", "/api/v1/table?game=korvalinx-classic").body["runs"].size(), 2u);
    const Reply page = request("GET", "/world?game=korvalinx-classic&period=all");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.text.find("<b>"), std::string::npos);
    EXPECT_NE(page.text.find("&lt;b&gt;&#39;--;x"), std::string::npos);
    EXPECT_NE(page.text.find("&#39;); DROP"), std::string::npos);
    EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(request("GET", "/world.css").status, 200);
}

TEST_P(HttpApiTest, EachLimitRefusesWhatPassesIt) {
    start({"--max-request-bytes", "3000", "--max-lines", "20", "--max-session-seconds", "60"});
    const Reply big = submit(serverTest::sealed("korvalinx", "# " + std::string(3000, 'x') + "\n"));
    EXPECT_EQ(big.status, 413) << big.text;
    std::string many;
    for (int i = 0; i < 30; ++i) many += "at " + std::to_string(i) + " key Space\n";
    const Reply lines = submit(serverTest::sealed("korvalinx", many));
    EXPECT_EQ(lines.status, 413) << lines.text;
    EXPECT_NE(error(lines).find("more than 20 lines"), std::string::npos);
    const Reply longSession = submit(serverTest::sealed("korvalinx", "at 61 key Esc\n"));
    EXPECT_EQ(longSession.status, 413) << longSession.text;
    EXPECT_NE(error(longSession).find("longer than 60 s"), std::string::npos);
}

TEST_P(HttpApiTest, AReplayPastItsCpuOrWallTimeIsRefused) {
    // The menu's stars for 25 hours of machine time: far more than a second
    // of CPU.
    const std::string endless = serverTest::sealed("korvalinx", "at 1 key Enter\nat 90000 key Esc\n");
    start({"--replay-cpu-seconds", "1", "--max-session-seconds", "100000"});
    const Reply cpu = submit(endless);
    EXPECT_EQ(cpu.status, 422) << cpu.text;
    EXPECT_NE(error(cpu).find("more than 1 s of CPU time"), std::string::npos) << cpu.text;
    server_.reset();
    start({"--replay-wall-seconds", "1", "--max-session-seconds", "100000"});
    const Reply wall = submit(endless);
    EXPECT_EQ(wall.status, 422) << wall.text;
    EXPECT_NE(error(wall).find("longer than 1 s"), std::string::npos) << wall.text;
}

TEST_P(HttpApiTest, AModeratorHidesARunOnlyWithTheToken) {
    start();
    const int64_t id = submit(classicSession("Mogel")).body["run"]["id"];
    const std::string hide = "/api/v1/runs/" + std::to_string(id) + "/hide";
    EXPECT_EQ(request("POST", hide, "", "text/plain").status, 403);
    EXPECT_EQ(request("POST", hide, "", "text/plain", {{"Authorization", "Bearer wrong-token-0123456789"}}).status, 403);
    EXPECT_EQ(request("GET", "/api/v1/table?game=korvalinx-classic").body["runs"].size(), 1u);
    const Reply hidden = request("POST", hide, "", "text/plain", {{"Authorization", std::string("Bearer ") + kToken}});
    ASSERT_EQ(hidden.status, 200) << hidden.text;
    EXPECT_EQ(request("GET", "/api/v1/table?game=korvalinx-classic").body["runs"].size(), 0u);
    EXPECT_EQ(request("GET", "/api/v1/runs/" + std::to_string(id)).status, 404);
    EXPECT_EQ(request("GET", "/api/v1/runs/" + std::to_string(id) + "/recording").status, 404);
    const Reply again = submit(classicSession("Mogel"));
    EXPECT_EQ(again.status, 422);
    EXPECT_NE(error(again).find("hidden"), std::string::npos);
    EXPECT_EQ(server_->errorOutput().find(kToken), std::string::npos) << "the token is never written";
}

TEST_P(HttpApiTest, OtherSitesAreRefusedUnlessAllowed) {
    start({"--allow-origin", "https://page.example.org"});
    const std::string self = "http://127.0.0.1:" + std::to_string(server_->port());
    const Reply foreign = submit(classicSession("Ann"), json::object(), {{"Origin", "https://evil.example"}});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(request("GET", "/api/v1/table", "", "", {{"Origin", "https://evil.example"}}).status, 403);
    const Reply same = submit(classicSession("Ann"), json::object(), {{"Origin", self}});
    EXPECT_EQ(same.status, 201) << same.text;
    EXPECT_EQ(same.header("Access-Control-Allow-Origin"), "");
    const Reply allowed = request("GET", "/api/v1/table", "", "", {{"Origin", "https://page.example.org"}});
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "https://page.example.org");
    const Reply preflight = request("OPTIONS", "/api/v1/runs", "", "",
                                    {{"Origin", "https://page.example.org"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
}

TEST_P(HttpApiTest, AClientPastItsRateIsToldToWait) {
    start({"--submissions-per-minute", "2", "--requests-per-minute", "0"});
    EXPECT_EQ(submit(classicSession("A1")).status, 201);
    EXPECT_EQ(submit(classicSession("A2")).status, 201);
    const Reply limited = submit(classicSession("A3"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.header("Retry-After")), 1);
    EXPECT_EQ(request("GET", "/api/v1/table").status, 200) << "reading is limited on its own";
}

TEST_P(HttpApiTest, TheForwardedAddressCountsOnlyFromATrustedProxy) {
    start({"--submissions-per-minute", "1", "--trusted-proxy", "127.0.0.1"});
    EXPECT_EQ(submit(classicSession("P1"), json::object(), {{"X-Forwarded-For", "198.51.100.1"}}).status, 201);
    EXPECT_EQ(submit(classicSession("P2"), json::object(), {{"X-Forwarded-For", "198.51.100.2"}}).status, 201)
        << "another client behind the proxy";
    EXPECT_EQ(submit(classicSession("P3"), json::object(), {{"X-Forwarded-For", "198.51.100.1"}}).status, 429);
    server_.reset();
    start({"--submissions-per-minute", "1"});
    EXPECT_EQ(submit(classicSession("Q1"), json::object(), {{"X-Forwarded-For", "198.51.100.1"}}).status, 201);
    EXPECT_EQ(submit(classicSession("Q2"), json::object(), {{"X-Forwarded-For", "198.51.100.2"}}).status, 429)
        << "without a trusted proxy the header names nobody";
}

INSTANTIATE_TEST_SUITE_P(Databases, HttpApiTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const auto& param) { return serverTest::kindName(param.param); });

TEST(HttpApi, APostgresServerThatIsDownGives503AndThenWorksAgain) {
    serverTest::Postgres* postgres = serverTest::Postgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed";
    const std::string database = postgres->newDatabase();
    serverTest::ServerProcess server({"--database", database, "--submissions-per-minute", "0", "--database-timeout-ms", "1000"});
    ASSERT_TRUE(server.running()) << server.errorOutput();
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(60, 0);
    postgres->stop();
    auto down = client.Post("/api/v1/runs", classicSession("Ann"), "text/plain");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503) << down->body;
    EXPECT_TRUE(down->has_header("Retry-After"));
    auto table = client.Get("/api/v1/table");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->status, 503);
    postgres->start();
    auto up = client.Post("/api/v1/runs", classicSession("Ann"), "text/plain");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 201) << up->body;
}

TEST(HttpApi, ServersStartedTogetherShareOnePostgresDatabase) {
    serverTest::Postgres* postgres = serverTest::Postgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed";
    const std::string database = postgres->newDatabase();
    const std::vector<std::string> options{"--database", database, "--submissions-per-minute", "0"};
    // Both make the schema at once: one waits for the other.
    std::unique_ptr<serverTest::ServerProcess> first, second;
    std::thread starting([&] { first = std::make_unique<serverTest::ServerProcess>(options); });
    second = std::make_unique<serverTest::ServerProcess>(options);
    starting.join();
    ASSERT_TRUE(first->running()) << first->errorOutput();
    ASSERT_TRUE(second->running()) << second->errorOutput();
    httplib::Client a("127.0.0.1", first->port()), b("127.0.0.1", second->port());
    a.set_read_timeout(60, 0);
    b.set_read_timeout(60, 0);
    auto one = a.Post("/api/v1/runs", classicSession("Erster"), "text/plain");
    auto two = b.Post("/api/v1/runs", classicSession("Zweiter"), "text/plain");
    auto again = b.Post("/api/v1/runs", classicSession("Erster"), "text/plain");
    ASSERT_TRUE(one && two && again);
    EXPECT_EQ(one->status, 201) << one->body;
    EXPECT_EQ(two->status, 201) << two->body;
    EXPECT_EQ(again->status, 200) << "the other server had it: " << again->body;
    EXPECT_EQ(json::parse(again->body)["run"]["id"], json::parse(one->body)["run"]["id"]);
    auto table = a.Get("/api/v1/table?game=korvalinx-classic");
    ASSERT_TRUE(table);
    EXPECT_EQ(json::parse(table->body)["runs"].size(), 2u);
}

TEST(HttpApi, ALockedSqliteFileGives503) {
    serverTest::ServerFolder folder;
    const std::string path = (folder / "world.db").string();
    serverTest::ServerProcess server({"--database", path, "--submissions-per-minute", "0", "--database-timeout-ms", "200"});
    ASSERT_TRUE(server.running()) << server.errorOutput();
    // Another writer holds the file: the server's commit waits, then gives up.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(60, 0);
    auto locked = client.Post("/api/v1/runs", classicSession("Ann"), "text/plain");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 503) << locked->body;
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    auto free = client.Post("/api/v1/runs", classicSession("Ann"), "text/plain");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->status, 201) << free->body;
}

TEST(HttpApi, ReplaysForkTheReplayerProgramOrTheServerItselfWithoutIt) {
    for (const bool besideIt : {true, false}) {
        SCOPED_TRACE(besideIt ? "the replayer beside the server" : "the server alone");
        serverTest::ServerFolder folder;
        serverTest::ServerProcess server({"--database", (folder / "world.db").string(), "--replay-workers", "2"},
                                         besideIt ? serverTest::serverProgram() : serverTest::serverProgramAlone());
        ASSERT_TRUE(server.running()) << server.errorOutput();
        const std::vector<pid_t> zygotes = serverTest::childrenOf(server.pid());
        ASSERT_EQ(zygotes.size(), 1u);
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(zygotes[0]) + "/exe").filename(),
                  besideIt ? "korvalinx-replayer" : "korvalinx-server");
        EXPECT_EQ(server.errorOutput().find("korvalinx-replayer is not installed") == std::string::npos, besideIt)
            << server.errorOutput();
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(60, 0);
        auto accepted = client.Post("/api/v1/runs", classicSession("Ann"), "text/plain");
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->status, 201) << accepted->body;
    }
}

}  // namespace
