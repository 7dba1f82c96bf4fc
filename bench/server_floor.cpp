// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the world table's figures: the same HTTP library, the same
// parsing and checks of a submission and the same rows stored the same way
// in the same database, but no replay: the run stored is the one the
// sender claims. What the server adds to this is the cost of checking.
//
//   bench_server_floor --database PLACE [--listen HOST:PORT] [--threads N]
#include "server/connection_pool.h"
#include "server/database.h"
#include "server/digest.h"
#include "server/submission.h"
#include "server/world_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

// Prepares the database, then serves submissions through one POST handler run by a pool of
// threads. The schema is brought up to date before the connection pool exists, so a handler finds
// its tables in place. Each request is parsed and checked, borrows a connection, stores its run
// and is answered with the run's seconds and place. The handler holds pool and limits by
// reference, which works because main stays in the listen call while requests are served.
int main(int argc, char** argv) {
    std::string database = "floor.db";
    std::string host = "127.0.0.1";
    int port = 0;
    int threads = 16;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--database") database = value;
        if (option == "--threads") threads = std::stoi(value);
        if (option == "--listen") {
            // Split at the last colon: localhost:8080 gives localhost and 8080. Port 0 means any
            // free port.
            host = value.substr(0, value.rfind(':'));
            port = std::stoi(value.substr(value.rfind(':') + 1));
        }
    }
    std::unique_ptr<server::Database> db = server::openDatabase(database, 5000);
    {
        std::unique_ptr<server::Connection> connection = db->connect();
        server::migrateSchema(*connection);
    }
    server::ConnectionPool pool(*db);
    const server::SubmissionLimits limits;
    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_payload_max_length(limits.maxBytes);
    http.set_tcp_nodelay(true);
    http.Post("/api/v1/runs", [&](const httplib::Request& req, httplib::Response& res) {
        server::Submission submission;
        server::Refusal refusal;
        server::RecordingFacts facts;
        // The recording is checked just when parsing succeeded, so refusal comes from the first
        // step that failed.
        if (!server::parseSubmission(req.get_header_value("Content-Type"), req.body, limits, submission, refusal) ||
            !server::checkRecording(submission.recording, limits, facts, refusal)) {
            res.status = refusal.status;
            res.set_content(nlohmann::json{{"error", refusal.reason}}.dump(), "application/json");
            return;
        }
        try {
            // The lease lasts to the end of the try block, because both add and place work through
            // this connection.
            server::ConnectionPool::Lease connection = pool.borrow();
            server::WorldStore store(*connection);
            const int64_t now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            const server::StoredRecording stored = store.add(
                {server::sha256Hex(submission.recording), facts.program, facts.version, submission.recording,
                 facts.sessionUs, now, {{submission.claimedName.value_or(""), submission.claimedSeconds.value_or(0)}}});
            const server::StoredRun& run = stored.runs.at(0);
            // A recording that was not newly added gets 200, which bench_server_load counts as
            // failed, so its runs need fresh names.
            res.status = stored.added ? 201 : 200;
            res.set_content(nlohmann::json{{"seconds", run.seconds}, {"place", store.place(run, 0)}}.dump(),
                            "application/json");
        } catch (const std::exception& failure) {
            res.status = 503;
            res.set_content(nlohmann::json{{"error", failure.what()}}.dump(), "application/json");
        }
    });
    // Either way of binding leaves a failure as a port that is not positive, so one test covers
    // both.
    if (port == 0) {
        port = http.bind_to_any_port(host);
    } else if (!http.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) return 1;
    std::printf("bench_server_floor: %s at http://%s:%d/world\n", db->shown().c_str(), host.c_str(), port);
    // The listen call blocks, so the line with the chosen port is flushed first.
    std::fflush(stdout);
    return http.listen_after_bind() ? 0 : 1;
}
