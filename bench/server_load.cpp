// SPDX-License-Identifier: GPL-3.0-or-later
// Sends runs to a world table (or its floor) from several clients at once
// over loopback and prints the figures: verified submissions per second and
// the latency of each, p50 and p99. With --cost instead: what a replay
// costs in CPU per second of the session it replays (the server's own
// account of its worker child), the median of five long sessions.
//
//   bench_server_load --port N --clients N --runs N [--tag T]
//   bench_server_load --port N --cost
#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string sealed(const std::string& program, const std::string& settings, const std::string& events) {
    const std::string text = "program " + program + " " + KL_VERSION + "\nstart 12:00:00\nmouse yes\njoystick yes\n" +
                             settings + events;
    return text + "end sha256 " + host::hexOf(host::sha256Of(text)) + "\n";
}

// A classic session in a folder without a list: one run of a second under
// the name typed, then the intro ends.
std::string classicSession(const std::string& name) {
    return sealed("korvalinx-classic", "file korva.bst none\n",
                  "at 0.5 key Enter\nat 5 type " + name + "\nat 5 key Enter\nat 6 key x\nat 7 key Esc\n");
}

// A korvalinx session of some minutes: a run into a table of 0 seconds,
// the name, then the menu's stars until the end.
std::string longSession(int k, int seconds) {
    std::string table;
    for (int i = 0; i < 10; ++i) table += "\"          \",0\r\n";
    return sealed("korvalinx",
                  "file korvalin.bst base64 " + host::base64Of(table) + "\nfile korvalin.ttl none\n# take " +
                      std::to_string(k) + "\n",
                  "at 1 key Enter\nat 2 key Enter\nat 8 type Lang\nat 8.5 key Enter\nat " + std::to_string(seconds) +
                      " key Esc\n");
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, clients = 1, runs = 100;
    std::string tag = "t";
    bool cost = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--cost") {
            cost = true;
        } else if (i + 1 < argc) {
            const std::string value = argv[++i];
            if (option == "--port") port = std::stoi(value);
            if (option == "--clients") clients = std::stoi(value);
            if (option == "--runs") runs = std::stoi(value);
            if (option == "--tag") tag = value;
        }
    }
    if (cost) {
        constexpr int kSessionSeconds = 300;
        std::vector<double> perSecond;
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120, 0);
        for (int k = 0; k < 5; ++k) {
            const nlohmann::json body{{"recording", longSession(k, kSessionSeconds)}};
            auto result = client.Post("/api/v1/runs", body.dump(), "application/json");
            if (!result || result->status != 201) {
                std::fprintf(stderr, "bench_server_load: the long session was not taken (%d)\n",
                             result ? result->status : -1);
                return 1;
            }
            const nlohmann::json answer = nlohmann::json::parse(result->body);
            perSecond.push_back(answer["replay"]["cpuUs"].get<double>() / (answer["replay"]["sessionUs"].get<double>() / 1e6));
        }
        const double median = percentile(perSecond, 0.5);
        std::printf("replay_session_s %d\nreplay_cpu_us_per_session_s %.1f\nreplay_cpu_share_of_session 1/%.0f\n",
                    kSessionSeconds, median, 1e6 / median);
        return 0;
    }

    // Each client sends its own runs one after another on one connection.
    std::vector<std::vector<std::string>> bodies(static_cast<size_t>(clients));
    for (int c = 0; c < clients; ++c)
        for (int r = c; r < runs; r += clients) {
            const std::string name = tag + std::to_string(r);
            bodies[static_cast<size_t>(c)].push_back(
                nlohmann::json{{"recording", classicSession(name)}, {"name", name}, {"seconds", 1}}.dump());
        }
    std::mutex mutex;
    std::vector<double> latenciesMs;
    std::atomic<int> accepted{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(120, 0);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (const std::string& body : bodies[static_cast<size_t>(c)]) {
                const auto sent = std::chrono::steady_clock::now();
                auto result = client.Post("/api/v1/runs", body, "application/json");
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                if (!result || result->status != 201) {
                    ++failed;
                    continue;
                }
                ++accepted;
                std::lock_guard<std::mutex> lock(mutex);
                latenciesMs.push_back(ms);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("clients %d\naccepted %d\nfailed %d\nper_s %.1f\np50_ms %.2f\np99_ms %.2f\n", clients,
                accepted.load(), failed.load(), accepted / seconds, percentile(latenciesMs, 0.5),
                percentile(latenciesMs, 0.99));
    return failed == 0 ? 0 : 1;
}
