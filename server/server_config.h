// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the command line sets.
#pragma once

#include "server/client_address.h"
#include "server/replay_pool.h"
#include "server/submission.h"

#include <string>
#include <vector>

namespace server {

struct ServerConfig {
    std::string database = "world.db";
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string webRoot;             // the web edition's files, served at /
    std::string webUrl;              // where the web edition's pages are ("" = this server)
    std::string publicUrl;           // this server as others reach it ("" = paths only)
    std::vector<std::string> allowedOrigins;
    std::vector<AddressRange> trustedProxies;
    std::string adminTokenFile;
    int threads = 16;
    int databaseTimeoutMs = 5000;
    int submissionsPerMinute = 10;   // per client address; 0: no limit
    int requestsPerMinute = 600;
    SubmissionLimits submission;
    ReplayLimits replay;
};

}  // namespace server
