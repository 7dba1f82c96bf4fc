// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/server_options.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>

namespace server {

namespace {

// Turns the command line into a ServerConfig, or into a request for help or the version, or an
// error message. parseServerOptions builds a table from option names to functions that check a
// value and store it, then walks the arguments and calls them. wholeNumber holds every number to
// its range. Three limits are given in other units than the configuration keeps, so they pass
// through local variables and are converted after the loop; a return from within the loop leaves
// them unconverted.
bool wholeNumber(const std::string& text, int64_t lowest, int64_t highest, int64_t& value) {
    // from_chars skips no blanks and takes no plus sign, and end must reach the end of the text,
    // so " 12", "+12" and "12x" all fail. A number outside the bounds has been written to value by
    // then; callers may use it only after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() && value >= lowest &&
           value <= highest;
}

// "host:port", "[v6]:port" or ":port" (every address).
bool parseListen(const std::string& text, std::string& host, int& port) {
    // The last colon, since an IPv6 address has colons of its own: "[::1]:8080" splits into
    // "[::1]" and "8080".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string address = text.substr(0, colon);
    int64_t number = 0;
    if (!wholeNumber(text.substr(colon + 1), 0, 65535, number)) return false;
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    host = address.empty() ? "0.0.0.0" : address;
    port = static_cast<int>(number);
    return true;
}

}  // namespace

void printServerHelp() {
    // The defaults are typed into this text and do not follow the initialisers in ServerConfig; a
    // change to one needs the same change here.
    std::printf(
        "Usage: korvalinx-server [OPTION]...\n"
        "The world table of korvalinx and korvalinx-classic: it takes recordings of runs,\n"
        "replays each with the game's own code and keeps the runs it confirms.\n"
        "Options:\n"
        "  --database PLACE              an SQLite file (default world.db), or a PostgreSQL\n"
        "                                server: postgresql://USER@HOST/DATABASE\n"
        "  --listen ADDRESS:PORT         where to take requests (default 127.0.0.1:8080;\n"
        "                                port 0: any free one, printed at the start)\n"
        "  --web-root DIR                serve the web edition's files from DIR at /\n"
        "  --web-url URL                 where the web edition's pages are, for the Watch\n"
        "                                links (default: this server)\n"
        "  --public-url URL              this server as the web edition reaches it, when\n"
        "                                that is on another site (default: same site)\n"
        "  --allow-origin ORIGIN         let pages of ORIGIN (https://example.org) use the\n"
        "                                API; may be given again\n"
        "  --trusted-proxy ADDRESS[/BITS]  believe X-Forwarded-For from this proxy; may be\n"
        "                                given again\n"
        "  --admin-token-file FILE       the moderator's token, to hide runs\n"
        "  --threads N                   request threads (default 16)\n"
        "  --replay-workers N            replays at once (default 4)\n"
        "  --replay-cpu-seconds N        CPU time of one replay (default 10)\n"
        "  --replay-wall-seconds N       wall time of one replay (default 30)\n"
        "  --replay-memory-mib N         memory of one replay (default 1024)\n"
        "  --max-request-bytes N         the longest request body (default 8388608)\n"
        "  --max-lines N                 the most lines of a recording (default 500000)\n"
        "  --max-session-seconds N       the longest session, in machine time (default 14400)\n"
        "  --submissions-per-minute N    runs one address may send (default 10; 0: no limit)\n"
        "  --requests-per-minute N       requests one address may make (default 600; 0: no limit)\n"
        "  --database-timeout-ms N       how long to wait for a busy database (default 5000)\n"
        "  -h, --help                    show this help and exit\n"
        "  -V, --version                 show the version and exit\n");
}

OptionsResult parseServerOptions(int argc, char** argv, ServerConfig& config, std::string& error) {
    int64_t number = 0;
    // Makes the function for a numeric option. It keeps the field's address and copies of the
    // bounds, as count has returned by the time it is called. The cast checks nothing, so the
    // highest value given must fit the field's type.
    auto count = [&number](int64_t lowest, int64_t highest, auto& field) {
        return [&number, target = &field, lowest, highest](const std::string& value) {
            if (!wholeNumber(value, lowest, highest, number)) return false;
            *target = static_cast<std::remove_pointer_t<decltype(target)>>(number);
            return true;
        };
    };
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // Set before the options are read, so --replay-workers overrides it. Two processors give 2
    // workers, sixteen give 4, and so does a sysconf that fails with -1.
    config.replay.workers = static_cast<int>(cpus > 0 && cpus < 4 ? cpus : 4);
    // These three start from the defaults, so that an option not given converts back to what it
    // was: 30000 ms becomes 30 and then 30000 again.
    int replayWallSeconds = config.replay.wallMs / 1000;
    int64_t memoryMib = static_cast<int64_t>(config.replay.memoryBytes >> 20);
    int64_t sessionSeconds = config.submission.maxSessionUs / 1000000;
    // The functions refer to locals of this call, so the table must not outlive it. An option
    // given again replaces its value, except --allow-origin and --trusted-proxy, which add to
    // their lists.
    const std::map<std::string, std::function<bool(const std::string&)>> withValue{
        {"--database", [&](const std::string& v) { config.database = v; return true; }},
        {"--listen", [&](const std::string& v) { return parseListen(v, config.listenHost, config.listenPort); }},
        {"--web-root", [&](const std::string& v) { config.webRoot = v; return true; }},
        {"--web-url", [&](const std::string& v) { config.webUrl = v; return true; }},
        {"--public-url",
         [&](const std::string& v) {
             // recordingPath begins with a slash and is joined on directly, so "/base//" is kept
             // as "/base".
             config.publicUrl = v;
             while (!config.publicUrl.empty() && config.publicUrl.back() == '/') config.publicUrl.pop_back();
             return true;
         }},
        {"--allow-origin", [&](const std::string& v) { config.allowedOrigins.push_back(v); return true; }},
        {"--trusted-proxy",
         [&](const std::string& v) {
             const std::optional<AddressRange> range = parseAddressRange(v);
             if (range) config.trustedProxies.push_back(*range);
             return range.has_value();
         }},
        {"--admin-token-file", [&](const std::string& v) { config.adminTokenFile = v; return true; }},
        {"--threads", count(1, 1024, config.threads)},
        {"--replay-workers", count(1, 256, config.replay.workers)},
        {"--replay-cpu-seconds", count(1, 3600, config.replay.cpuSeconds)},
        {"--replay-wall-seconds", count(1, 3600, replayWallSeconds)},
        {"--replay-memory-mib", count(64, 1 << 20, memoryMib)},
        {"--max-request-bytes", count(1024, int64_t{1} << 30, config.submission.maxBytes)},
        {"--max-lines", count(1, 100000000, config.submission.maxLines)},
        {"--max-session-seconds", count(1, 100000000, sessionSeconds)},
        {"--submissions-per-minute", count(0, 1000000, config.submissionsPerMinute)},
        {"--requests-per-minute", count(0, 1000000, config.requestsPerMinute)},
        {"--database-timeout-ms", count(1, 600000, config.databaseTimeoutMs)},
    };
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::optional<std::string> value;
        const size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Only the first equals sign splits, so a value may hold more of them:
            // "--web-url=/a?b=c" gives "/a?b=c". The name is then cut short for the lookup in the
            // table.
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (option == "-h" || option == "--help") return OptionsResult::Help;
        if (option == "-V" || option == "--version") return OptionsResult::Version;
        const auto found = withValue.find(option);
        if (found == withValue.end()) {
            error = "unknown option '" + option + "'";
            return OptionsResult::Error;
        }
        if (!value) {
            if (i + 1 >= argc) {
                error = "option '" + option + "' needs a value";
                return OptionsResult::Error;
            }
            // Takes the next argument whatever it looks like: in "--threads --help" the value is
            // "--help", which wholeNumber then refuses.
            value = argv[++i];
        }
        // The test for an empty value stands here because functions such as that of --database
        // accept any text.
        if (value->empty() || !found->second(*value)) {
            error = "option '" + option + "' cannot take '" + *value + "'";
            return OptionsResult::Error;
        }
    }
    config.replay.wallMs = replayWallSeconds * 1000;
    // Widened before the shift: the most allowed, 1048576 MiB, is 2 to the power of 40 bytes, too
    // much for a 32-bit int.
    config.replay.memoryBytes = static_cast<size_t>(memoryMib) << 20;
    config.submission.maxSessionUs = sessionSeconds * 1000000;
    return OptionsResult::Run;
}

}  // namespace server
