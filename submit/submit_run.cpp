// SPDX-License-Identifier: GPL-3.0-or-later
#include "submit/submit_run.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace submit {

namespace {

// The scheme, host and port of url ("https://world.example.org"), and the
// path of the API below it.
bool splitUrl(const std::string& url, std::string& origin, std::string& path) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    const std::string kind = url.substr(0, scheme);
    if (kind != "http" && kind != "https") return false;
    const size_t slash = url.find('/', scheme + 3);
    // Without a slash after the host, slash is npos and substr takes the whole URL as the origin.
    origin = url.substr(0, slash);
    if (origin.size() == scheme + 3) return false;
    // Trailing slashes are stripped so that the join below never doubles one: "/table/" becomes
    // "/table/api/v1/runs", and a bare host gives "/api/v1/runs".
    std::string base = slash == std::string::npos ? std::string() : url.substr(slash);
    while (!base.empty() && base.back() == '/') base.pop_back();
    path = base + "/api/v1/runs";
    return true;
}

}  // namespace

void printHelp() {
    std::printf(
        "Usage: korvalinx-submit [OPTION]... URL FILE\n"
        "Sends FILE, a session recorded by korvalinx or korvalinx-classic, to the world\n"
        "table at URL (https://world.example.org/), which replays it and keeps each run\n"
        "of it that ended with a name in the table.\n"
        "Options:\n"
        "  --name NAME        the name the run was saved with: refused unless it was\n"
        "  --seconds N        the run's time: refused unless the replay gives it\n"
        "  --ca-file FILE     trust the certificates in FILE instead of the system's\n"
        "  -h, --help         show this help and exit\n"
        "  -V, --version      show the version and exit\n"
        "Exit status: 0 accepted, 1 refused (the reason is shown), 2 a usage error,\n"
        "3 no answer now (the server is not reached, busy or down): try again later.\n");
}

// Walks the arguments once, so options and operands may come in any order and a repeated option
// keeps its last value. The first help, version or error ends the walk, and request may then be
// partly filled; use it only after Parsed::Run.
Parsed parseArguments(int argc, char** argv, Request& request, std::string& error) {
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "-h" || option == "--help") return Parsed::Help;
        if (option == "-V" || option == "--version") return Parsed::Version;
        if (option.rfind("--", 0) != 0) {
            operands.push_back(option);
            continue;
        }
        std::string value;
        // The split is at the first equals sign, so "--name=A=B" gives the value "A=B". The value
        // has to be copied out before resize cuts it off the option.
        const size_t equals = option.find('=');
        if (equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like: after "--name", even "--seconds"
            // is a name.
            value = argv[++i];
        } else {
            error = "option '" + option + "' needs a value";
            return Parsed::Error;
        }
        if (option == "--name") {
            request.name = value;
        } else if (option == "--seconds") {
            int seconds = 0;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // from_chars stops at the first character that is no digit, so the end test is what
            // refuses "12s". An empty value or one too large for int comes back as a failure, and
            // "-5" parses but falls to the range test.
            if (failure != std::errc() || end != value.data() + value.size() || seconds < 0 || seconds > 32767) {
                error = "option '--seconds' takes a whole number from 0 to 32767, not '" + value + "'";
                return Parsed::Error;
            }
            request.seconds = seconds;
        } else if (option == "--ca-file") {
            request.caFile = value;
        } else {
            error = "unknown option '" + option + "'";
            return Parsed::Error;
        }
    }
    if (operands.size() != 2) {
        error = "it takes the server's URL and a recording";
        return Parsed::Error;
    }
    request.url = operands[0];
    request.file = operands[1];
    std::string origin, path;
    // The split is only a check here and its parts are dropped. send splits the same URL again and
    // counts on it having passed.
    if (!splitUrl(request.url, origin, path)) {
        error = "'" + request.url + "' is no http:// or https:// URL";
        return Parsed::Error;
    }
    return Parsed::Run;
}

Outcome outcomeOf(int httpStatus, const std::string& body, const std::string& serverUrl) {
    // With exceptions switched off, a body that is no JSON gives a discarded value. That is no
    // object, so the is_object tests below catch it.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    // The order of the tests matters: answer is const, and operator[] on a const object must not
    // be given a key that is not there.
    const std::string reason = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                                   ? answer["error"].get<std::string>()
                                   : "the server answered " + std::to_string(httpStatus);
    if (httpStatus == 200 || httpStatus == 201) {
        if (!answer.is_object() || !answer.contains("runs") || !answer["runs"].is_array())
            return {kNotReached, "korvalinx-submit: the server's answer cannot be read\n"};
        std::string lines;
        for (const nlohmann::json& run : answer["runs"]) {
            lines += "Checked: " + run.value("name", std::string("?")) + ", " + run.value("time", std::string("?")) +
                     " (" + std::to_string(run.value("seconds", 0)) + " s), place " +
                     std::to_string(run.value("place", 0)) + " of the world table of " +
                     run.value("game", std::string("?")) + "\n";
        }
        // 200 and 201 both mean accepted and print the same lines; only 200 adds that the
        // recording was known already.
        if (httpStatus == 200) lines += "(It had been sent before: the same runs.)\n";
        std::string base = serverUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        lines += base + "/world\n";
        return {0, lines};
    }
    // 429 is the one status below 500 that asks for a later try. Others, such as 400 or 404, fall
    // through to the refusal.
    if (httpStatus == 503 || httpStatus == 429 || httpStatus >= 500)
        return {kNotReached, "korvalinx-submit: not now: " + reason + "\n"};
    return {kRefused, "korvalinx-submit: refused: " + reason + "\n"};
}

// Needs a request that parseArguments accepted, because the result of splitUrl is not looked at
// below. Each failure returns at once with its own exit status, and the file is read and encoded
// before any connection is made.
Outcome send(const Request& request) {
    std::ifstream in(request.file, std::ios::binary);
    if (!in) return {kUsageError, "korvalinx-submit: cannot read " + request.file + "\n"};
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json body{{"recording", text.str()}};
    // A claim the player did not make is left out of the JSON altogether, not sent as null or as
    // an empty value.
    if (request.name) body["name"] = *request.name;
    if (request.seconds) body["seconds"] = *request.seconds;
    std::string payload;
    try {
        // dump checks strings as it writes them and throws on bytes that are not UTF-8, since JSON
        // cannot carry them.
        payload = body.dump();
    } catch (const nlohmann::json::exception&) {
        return {kRefused, "korvalinx-submit: " + request.file + " is not UTF-8 text, so no recording\n"};
    }
    std::string origin, path;
    splitUrl(request.url, origin, path);
    httplib::Client client(origin);
    // Certificates are checked, against the system's or the given ones.
    client.enable_server_certificate_verification(true);
    if (!request.caFile.empty()) client.set_ca_cert_path(request.caFile.c_str());
    client.set_connection_timeout(20, 0);
    // The wait for the answer is much longer than the one for the connection: 120 seconds against
    // 20.
    client.set_read_timeout(120, 0);
    // A redirect is not followed, so its 3xx status reaches outcomeOf like any other answer.
    client.set_follow_location(false);
    const httplib::Headers headers{{"User-Agent", std::string("korvalinx-submit/") + KL_VERSION}};
    httplib::Result result = client.Post(path, headers, payload, "application/json");
    // The result is empty only when no HTTP answer came at all. An answer with an error status
    // counts as a result and is judged by outcomeOf.
    if (!result) {
        std::string why = httplib::to_string(result.error());
        // The usual failures get words a player can act on; the rest keep the library's own text
        // set above.
        switch (result.error()) {
        case httplib::Error::Connection: why = "no server answers there"; break;
        case httplib::Error::ConnectionTimeout: why = "no answer in time"; break;
        case httplib::Error::Read: why = "the connection broke off"; break;
        case httplib::Error::SSLConnection: why = "no TLS connection could be made"; break;
        case httplib::Error::SSLServerVerification:
            why = "the server's certificate is not trusted (--ca-file names others to trust)";
            break;
        default: break;
        }
        return {kNotReached, "korvalinx-submit: cannot send to " + request.url + ": " + why + "\n"};
    }
    return outcomeOf(result->status, result->body, request.url);
}

}  // namespace submit
