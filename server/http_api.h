// SPDX-License-Identifier: GPL-3.0-or-later
// The server's routes: the API (docs/server.md), the world page and, when
// asked, the web edition's files, with the checks every request passes
// first: its size, the rate limit of its client, where it comes from.
#pragma once

#include "server/admin_token.h"
#include "server/connection_pool.h"
#include "server/rate_limiter.h"
#include "server/replay_pool.h"
#include "server/run_desk.h"
#include "server/server_config.h"

#include <httplib.h>

namespace server {

class HttpApi {
public:
    HttpApi(const ServerConfig& config, ConnectionPool& connections, ReplayPool& replays, const AdminToken& admin);

    // Puts the routes and the checks on server.
    void install(httplib::Server& server);

private:
    // Refuses a request from another site unless its origin is allowed; sets
    // the CORS headers of an allowed one. False when refused (res is set).
    bool originAllowed(const httplib::Request& req, httplib::Response& res) const;
    void send(httplib::Response& res, const Answer& answer) const;
    // Runs body, turning the database's failures into 503 and 500.
    void guarded(httplib::Response& res, const std::function<Answer()>& body) const;

    Answer table(const httplib::Request& req);
    Answer run(const httplib::Request& req);
    Answer setHidden(const httplib::Request& req, bool hidden);
    void recording(const httplib::Request& req, httplib::Response& res);
    void page(const httplib::Request& req, httplib::Response& res);

    const ServerConfig& config_;
    ConnectionPool& connections_;
    RunDesk desk_;
    const AdminToken& admin_;
    RateLimiter submissions_;
    RateLimiter requests_;
};

}  // namespace server
