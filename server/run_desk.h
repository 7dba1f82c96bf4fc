// SPDX-License-Identifier: GPL-3.0-or-later
// Where runs are handed in: a submission checked, replayed, compared with
// what it claims, stored and answered with the verified score and place; or
// refused with its reason.
#pragma once

#include "server/connection_pool.h"
#include "server/replay_pool.h"
#include "server/server_config.h"
#include "server/world_store.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace server {

struct Answer {
    int status = 200;
    nlohmann::json body;
    int retryAfterSeconds = 0;  // for 503 and 429
};

// An answer of {"error": reason}.
Answer refusal(int status, const std::string& reason);

// How a stored run is shown in the API.
nlohmann::json runJson(const StoredRun& run, const ServerConfig& config);
std::string watchUrl(const StoredRun& run, const ServerConfig& config);
std::string recordingPath(int64_t runId);

class RunDesk {
public:
    RunDesk(const ServerConfig& config, ConnectionPool& connections, ReplayPool& replays)
        : config_(config), connections_(connections), replays_(replays) {}

    // POST /api/v1/runs. Database failures come out as exceptions
    // (DatabaseUnavailable, DatabaseError).
    Answer submit(std::string_view contentType, std::string_view body);

private:
    // The answer for the recording of that digest, stored now or before.
    Answer answerFor(const std::string& digest, const StoredRecording& stored, const Submission& submission,
                     WorldStore& store, const nlohmann::json& replay);

    const ServerConfig& config_;
    ConnectionPool& connections_;
    ReplayPool& replays_;
};

}  // namespace server
