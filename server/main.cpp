// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx-server: the world table (docs/server.md).
#include "server/admin_token.h"
#include "server/connection_pool.h"
#include "server/http_api.h"
#include "server/replay_job.h"
#include "server/replay_pool.h"
#include "server/server_options.h"
#include "server/world_store.h"

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// The replayer program: beside this one (a build folder), or where an
// installation puts it from this program's folder (bin/ or games/ beside
// libexec/). Empty when it is in neither place.
std::string replayerProgram() {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    for (const fs::path& candidate : {self.parent_path() / "korvalinx-replayer",
                                      self.parent_path() / ".." / "libexec" / "korvalinx" / "korvalinx-replayer"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace server;
    ServerConfig config;
    std::string error;
    switch (parseServerOptions(argc, argv, config, error)) {
    case OptionsResult::Help:
        printServerHelp();
        return 0;
    case OptionsResult::Version:
        std::printf("korvalinx-server %s\n", KL_VERSION);
        return 0;
    case OptionsResult::Error:
        std::fprintf(stderr, "korvalinx-server: %s\nTry 'korvalinx-server --help'.\n", error.c_str());
        return 2;
    case OptionsResult::Run:
        break;
    }
    signal(SIGPIPE, SIG_IGN);

    // First, while this process has one thread and holds nothing open: the
    // zygote of the replays. Without the replayer program the zygote is a
    // fork of this one, as safe but slower to fork again for each replay.
    const std::string replayer = replayerProgram();
    if (replayer.empty())
        std::fprintf(stderr, "korvalinx-server: korvalinx-replayer is not installed beside this program; "
                             "the replays fork the server itself\n");
    std::unique_ptr<ReplayPool> replays = replayer.empty()
                                              ? ReplayPool::start(config.replay, runReplayJob, error)
                                              : ReplayPool::startProgram(config.replay, replayer, error);
    if (!replays) {
        std::fprintf(stderr, "korvalinx-server: %s\n", error.c_str());
        return 1;
    }
    // Ctrl+C and SIGTERM end the server in order; the signals are taken by a
    // thread of their own, so every other thread starts with them blocked.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    AdminToken admin;
    if (!config.adminTokenFile.empty() && !admin.load(config.adminTokenFile, error)) {
        std::fprintf(stderr, "korvalinx-server: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<Database> database = openDatabase(config.database, config.databaseTimeoutMs);
    try {
        std::unique_ptr<Connection> connection = database->connect();
        migrateSchema(*connection);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "korvalinx-server: %s: %s\n", database->shown().c_str(), failure.what());
        return 1;
    }
    ConnectionPool connections(*database);
    HttpApi api(config, connections, *replays, admin);

    httplib::Server http;
    const int threads = config.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    api.install(http);
    int port = config.listenPort;
    const bool bound = port == 0 ? (port = http.bind_to_any_port(config.listenHost)) > 0
                                 : http.bind_to_port(config.listenHost, port);
    if (!bound) {
        std::fprintf(stderr, "korvalinx-server: cannot listen on %s port %d\n", config.listenHost.c_str(),
                     config.listenPort);
        return 1;
    }
    const std::string host = config.listenHost.find(':') != std::string::npos ? "[" + config.listenHost + "]"
                                                                               : config.listenHost;
    std::printf("korvalinx-server: the world table of %s at http://%s:%d/world\n", database->shown().c_str(),
                host.c_str(), port);
    std::fflush(stdout);

    std::atomic<bool> ending{false};
    std::thread ender([&] {
        int taken = 0;
        sigwait(&endSignals, &taken);
        ending = true;
        http.stop();
    });
    const bool served = http.listen_after_bind();
    // Ended otherwise than by a signal: one wakes the thread that waits for it.
    if (!ending) kill(getpid(), SIGTERM);
    ender.join();
    return served ? 0 : 1;
}
