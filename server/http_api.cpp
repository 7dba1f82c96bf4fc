// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/http_api.h"

#include "server/client_address.h"
#include "server/games.h"
#include "server/world_page.h"

#include <chrono>
#include <cstdio>

namespace server {

namespace {

// Answers the HTTP requests of the world table: JSON for the API, HTML for the page and plain
// files when a web root is set. A handler ahead of the routes applies the rate limits and, on API
// paths, the origin check; what passes goes on to its route. The JSON routes run in guarded, which
// takes an Answer from a method or makes one from an exception, and send writes it out. Methods
// that read or change runs borrow a connection and put a WorldStore on it. The limiters, the desk
// and the pool are shared by the server's worker threads.
constexpr const char* kApiPolicy = "default-src 'none'; frame-ancestors 'none'";

// Wall clock time, since the table's answer gives the start of its period in Unix seconds.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Searching backwards from position 0 tests the start alone: "/api/v1/table" matches, "/api" and
// "/world/api/" do not.
bool isApi(const std::string& path) { return path.rfind("/api/", 0) == 0; }

// A run's number from the path; 0 for anything else.
int64_t runId(const httplib::Request& req) {
    // matches[0] is the whole path and matches[1] the digits of the route's group, so fewer than
    // two means no number.
    if (req.matches.size() < 2) return 0;
    const std::string digits = req.matches[1];
    // Fifteen digits reach 999999999999999, well inside 64 bits, so stoll cannot overflow and
    // throw. A longer number becomes 0, which callers answer as an unknown run.
    if (digits.empty() || digits.size() > 15) return 0;
    return std::stoll(digits);
}

// The host and port of an Origin header ("https://example.org:8443").
std::string originAuthority(const std::string& origin) {
    // An origin without "://", such as the "null" a browser sends for a sandboxed page, gives an
    // empty text, which originAllowed does not accept as its own host.
    const size_t scheme = origin.find("://");
    return scheme == std::string::npos ? std::string() : origin.substr(scheme + 3);
}

}  // namespace

// The configuration, the connections and the token are held by reference and must outlive this
// object.
HttpApi::HttpApi(const ServerConfig& config, ConnectionPool& connections, ReplayPool& replays, const AdminToken& admin)
    : config_(config),
      connections_(connections),
      desk_(config, connections, replays),
      admin_(admin),
      submissions_(config.submissionsPerMinute),
      requests_(config.requestsPerMinute) {}

bool HttpApi::originAllowed(const httplib::Request& req, httplib::Response& res) const {
    // Browsers leave Origin off ordinary page loads, and programs other than browsers need not
    // send it; such requests pass.
    if (!req.has_header("Origin")) return true;
    const std::string origin = req.get_header_value("Origin");
    for (const std::string& allowed : config_.allowedOrigins) {
        if (allowed == "*" || allowed == origin) {
            // The header takes a single origin or "*", not a list, so the one that matched is sent
            // back. Vary keeps a cache from giving that answer to another origin.
            res.set_header("Access-Control-Allow-Origin", allowed == "*" ? "*" : origin);
            res.set_header("Vary", "Origin");
            return true;
        }
    }
    // The page of this server itself: its origin names the host it asked.
    if (!originAuthority(origin).empty() && originAuthority(origin) == req.get_header_value("Host")) return true;
    // The answer must be written before false is returned, because the caller then ends the
    // request without adding anything.
    send(res, refusal(403, "requests from other sites are not allowed here"));
    return false;
}

// Zero retryAfterSeconds means no Retry-After header. A Cache-Control already on the response is
// kept; otherwise the answer is not to be stored.
void HttpApi::send(httplib::Response& res, const Answer& answer) const {
    res.status = answer.status;
    if (answer.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(answer.retryAfterSeconds));
    res.set_header("Content-Security-Policy", kApiPolicy);
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    // Names may hold bytes that are not UTF-8. With the replace handler these become the
    // replacement character, where the default would throw in the middle of an answer.
    res.set_content(answer.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                    "application/json; charset=utf-8");
}

// The handlers are tried in order, so the database's case stands before the general one. The
// failure's own text goes to stderr only; the client gets a fixed sentence.
void HttpApi::guarded(httplib::Response& res, const std::function<Answer()>& body) const {
    try {
        send(res, body());
    } catch (const DatabaseUnavailable& failure) {
        std::fprintf(stderr, "korvalinx-server: the database is unavailable: %s\n", failure.what());
        Answer unavailable = refusal(503, "the database cannot be reached; try again later");
        unavailable.retryAfterSeconds = 10;
        send(res, unavailable);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "korvalinx-server: %s\n", failure.what());
        send(res, refusal(500, "the server failed"));
    }
}

// A missing parameter takes its default, but an unknown value is refused, unlike on the page,
// which falls back.
Answer HttpApi::table(const httplib::Request& req) {
    const std::string gameName = req.has_param("game") ? req.get_param_value("game") : "korvalinx";
    const std::string periodName = req.has_param("period") ? req.get_param_value("period") : "all";
    const GameRules* game = findGame(gameName);
    if (!game) return refusal(400, "game is korvalinx or korvalinx-classic");
    const Period* period = findPeriod(periodName);
    if (!period) return refusal(400, "period is all, month, week or day");
    // A period of 0 seconds has no start. One of 86400 seconds asked for at 1700000000 starts at
    // 1699913600.
    const int64_t since = period->seconds == 0 ? 0 : unixNow() - period->seconds;
    // Borrowed after both parameters are checked, so a bad request does not occupy a connection.
    ConnectionPool::Lease connection = connections_.borrow();
    WorldStore store(*connection);
    nlohmann::json runs = nlohmann::json::array();
    int64_t place = 0;
    for (const StoredRun& run : store.table(game->name, since, 100)) {
        nlohmann::json shown = runJson(run, config_);
        // Places count up from 1 in the order the store returns the runs; equal times still get
        // different numbers.
        shown["place"] = ++place;
        runs.push_back(shown);
    }
    return Answer{200, {{"game", game->name}, {"period", period->name}, {"since", since}, {"runs", runs}}, 0};
}

Answer HttpApi::run(const httplib::Request& req) {
    const int64_t id = runId(req);
    ConnectionPool::Lease connection = connections_.borrow();
    WorldStore store(*connection);
    // An id of 0 comes from a number that runId rejected, and is answered without a query.
    const std::optional<StoredRun> found = id > 0 ? store.run(id) : std::nullopt;
    // A hidden run gets the same answer as one that does not exist, so the reply does not tell
    // them apart.
    if (!found || found->hidden) return refusal(404, "no such run");
    nlohmann::json shown = runJson(*found, config_);
    shown["place"] = store.place(*found, 0);
    shown["digest"] = found->digest;
    return Answer{200, shown, 0};
}

Answer HttpApi::setHidden(const httplib::Request& req, bool hidden) {
    // Without a token the route answers as if it did not exist. Both token checks come before the
    // id and the database are touched.
    if (!admin_.configured()) return refusal(404, "no moderation on this server");
    if (!admin_.admits(req.get_header_value("Authorization")))
        return refusal(403, "hiding a run needs the moderator's token");
    const int64_t id = runId(req);
    ConnectionPool::Lease connection = connections_.borrow();
    WorldStore store(*connection);
    // The order of the test matters: an id of 0 must not reach the store.
    if (id <= 0 || !store.setHidden(id, hidden)) return refusal(404, "no such run");
    std::fprintf(stderr, "korvalinx-server: run %lld %s by the moderator\n", static_cast<long long>(id),
                 hidden ? "hidden" : "shown again");
    return Answer{200, {{"id", id}, {"hidden", hidden}}, 0};
}

void HttpApi::recording(const httplib::Request& req, httplib::Response& res) {
    const int64_t id = runId(req);
    // Declared outside the lambda, so that after guarded returns it tells success from failure: it
    // stays empty when the run is unknown or the database threw.
    std::optional<std::string> text;
    guarded(res, [&] {
        ConnectionPool::Lease connection = connections_.borrow();
        WorldStore store(*connection);
        if (id > 0) text = store.recordingOf(id);
        // The empty Answer only marks success; what send makes of it is replaced below.
        return text ? Answer{} : refusal(404, "no such run");
    });
    // The refusal or the failure is already in res.
    if (!text) return;
    // In place of the JSON answer that guarded wrote.
    res.status = 200;
    // httplib's set_header adds a header beside one of the same name, so without the erase the
    // client would get both no-store and the new value.
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_header("Content-Disposition", "inline; filename=\"run-" + std::to_string(id) + ".txt\"");
    res.set_content(*text, "text/plain; charset=utf-8");
}

void HttpApi::page(const httplib::Request& req, httplib::Response& res) {
    const GameRules* game = findGame(req.has_param("game") ? req.get_param_value("game") : "korvalinx");
    const Period* period = findPeriod(req.has_param("period") ? req.get_param_value("period") : "all");
    // An unknown game or period shows the first of its list, so an old or mistyped link still
    // opens a table.
    if (!game) game = allGames().front();
    if (!period) period = &allPeriods().front();
    std::vector<PageRow> rows;
    try {
        const int64_t since = period->seconds == 0 ? 0 : unixNow() - period->seconds;
        ConnectionPool::Lease connection = connections_.borrow();
        WorldStore store(*connection);
        int64_t place = 0;
        for (const StoredRun& run : store.table(game->name, since, 100))
            rows.push_back(PageRow{++place, run.name, run.seconds, run.receivedAt, watchUrl(run, config_)});
    } catch (const DatabaseUnavailable&) {
        // Handled here and not by guarded, whose JSON is no use to a reader of the page. Other
        // exceptions go on to the exception handler that install sets.
        res.status = 503;
        res.set_header("Retry-After", "10");
        res.set_content("The world table cannot be reached just now; try again in a moment.\n",
                        "text/plain; charset=utf-8");
        return;
    }
    res.set_header("Content-Security-Policy", kWorldPagePolicy);
    // A browser may keep the page but must ask again before showing it.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(worldPage(*game, *period, rows), "text/html; charset=utf-8");
}

void HttpApi::install(httplib::Server& server) {
    // httplib answers a longer body with 413, which the error handler below puts into words.
    server.set_payload_max_length(config_.submission.maxBytes);
    // An answer goes out at once, not after the client's delayed ACK.
    server.set_tcp_nodelay(true);
    // A page loads its files over a few connections kept open.
    server.set_keep_alive_max_count(100);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "same-origin"}});

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string client = rateLimitKey(
            clientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"), config_.trustedProxies));
        int retryAfter = 0;
        const bool submitting = req.method == "POST" && req.path == "/api/v1/runs";
        // A submission counts against both limits, the general one first; if that one refuses, the
        // submission limit is not charged. retryAfter comes from the limiter that refused.
        if (!requests_.allow(client, retryAfter) || (submitting && !submissions_.allow(client, retryAfter))) {
            Answer limited = refusal(429, "too many requests from this address; wait a moment");
            limited.retryAfterSeconds = retryAfter;
            send(res, limited);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Checked after the limits, so requests from refused origins are counted too.
        // originAllowed has already written the 403.
        if (isApi(req.path) && !originAllowed(req, res)) return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post("/api/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return desk_.submit(req.get_header_value("Content-Type"), req.body); });
    });
    server.Get("/api/v1/table", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return table(req); });
    });
    // The pattern must match the whole path, so "/api/v1/runs/12/recording" does not end up here.
    // Its group is what runId reads.
    server.Get(R"(/api/v1/runs/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return run(req); });
    });
    // Not wrapped in guarded, since recording calls it itself and then replaces the answer.
    server.Get(R"(/api/v1/runs/(\d+)/recording)",
               [this](const httplib::Request& req, httplib::Response& res) { recording(req, res); });
    server.Post(R"(/api/v1/runs/(\d+)/hide)", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return setHidden(req, true); });
    });
    server.Post(R"(/api/v1/runs/(\d+)/show)", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return setHidden(req, false); });
    });
    // A preflight reaches here only from an allowed origin.
    server.Options(R"(/api/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
        // The origin header was set by originAllowed before routing. Authorization is not among
        // the allowed headers, so a browser will not send the moderator's token here from a page
        // of another origin.
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
    });

    server.Get("/world", [this](const httplib::Request& req, httplib::Response& res) { page(req, res); });
    server.Get("/world.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_content(kWorldStyleSheet, "text/css; charset=utf-8");
    });
    // Without a web root nothing else would answer "/", so it leads to the world table.
    if (config_.webRoot.empty()) {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/world"); });
    } else {
        // For a GET, httplib looks in the mounted folder before the routes, so a file there with a
        // route's path would be served in its place.
        server.set_mount_point("/", config_.webRoot);
        server.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
        server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        // The service worker keeps the files; the browser asks again each visit.
        server.set_file_request_handler(
            [](const httplib::Request&, httplib::Response& res) { res.set_header("Cache-Control", "no-cache"); });
    }

    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            // Only bare errors on API paths get a JSON body here. Refusals written by send already
            // have one and stay as they are.
            if (!isApi(req.path) || !res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const int status = res.status;
            send(res, refusal(status, status == 413   ? "the body is longer than this server takes"
                                      : status == 404 ? "no such thing in the API"
                                                      : "the request cannot be answered"));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // The last resort for what guarded does not cover, such as a failure in page other than an
    // unavailable database.
    server.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, refusal(500, "the server failed"));
    });
}

}  // namespace server
