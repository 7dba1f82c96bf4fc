// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/replay_job.h"

#include "server/confirmed_runs.h"
#include "server/game_replay.h"
#include "server/games.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

// Carries a replay between two processes as text. replayRequest() joins the game and the
// recording, runReplayJob() splits them again, plays the recording and dumps a JSON answer, and
// readReplayAnswer() checks that answer field by field. Names of runs are raw bytes that need not
// be valid UTF-8, so they cross as hex. The JSON keys must stay the same in the writer and the
// reader.
std::string hexOfBytes(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

// Takes only the lower case that hexOfBytes() writes; on false, bytes may be partly filled. "4a"
// gives 4 * 16 + 10 = 74.
bool bytesOfHex(const std::string& hex, std::string& bytes) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

}  // namespace

// The first newline ends the game's name, so game must hold none; the recording may.
std::string replayRequest(const std::string& game, const std::string& recording) { return game + "\n" + recording; }

std::string runReplayJob(const std::string& request) {
    nlohmann::json answer;
    const size_t newline = request.find('\n');
    const GameRules* game = findGame(request.substr(0, newline));
    // Without a newline, newline + 1 below would wrap to 0 and pass the whole request as the
    // recording.
    if (!game || newline == std::string::npos) {
        answer["played"] = false;
        answer["reason"] = "no such game";
        return answer.dump();
    }
    const GameReplay replay = replayGame(*game, request.substr(newline + 1));
    answer["played"] = replay.played;
    answer["reason"] = replay.reason;
    answer["endUs"] = replay.endUs;
    answer["runs"] = nlohmann::json::array();
    if (replay.played) {
        std::vector<ConfirmedRun> runs;
        std::string reason;
        // Saves that cannot be read turn a replay that played into a refused one, with the reason
        // replaced; endUs stays.
        if (!findConfirmedRuns(*game, replay.initialTable, replay.saves, runs, reason)) {
            answer["played"] = false;
            answer["reason"] = reason;
        }
        for (const ConfirmedRun& run : runs)
            answer["runs"].push_back({{"name", hexOfBytes(run.nameCp437)}, {"seconds", run.seconds}});
    }
    // Reasons are the game's own lines, in whatever bytes: as JSON, valid.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool readReplayAnswer(const std::string& text, ReplayAnswer& out) {
    out = ReplayAnswer{};
    // With exceptions off, text that is not JSON gives a discarded value, which fails is_object()
    // below.
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object() || !answer.contains("played") || !answer["played"].is_boolean()) return false;
    out.played = answer["played"].get<bool>();
    // Only played is required: the other fields keep their defaults when missing or of another
    // type.
    if (answer.contains("reason") && answer["reason"].is_string()) out.reason = answer["reason"].get<std::string>();
    if (answer.contains("endUs") && answer["endUs"].is_number_integer()) out.endUs = answer["endUs"].get<int64_t>();
    if (answer.contains("runs") && answer["runs"].is_array()) {
        for (const nlohmann::json& run : answer["runs"]) {
            ConfirmedRun confirmed;
            // One malformed run fails the whole answer, and out then still holds what was read
            // before it. Each check guards the access after it.
            if (!run.is_object() || !run.contains("name") || !run["name"].is_string() ||
                !bytesOfHex(run["name"].get<std::string>(), confirmed.nameCp437) || !run.contains("seconds") ||
                !run["seconds"].is_number_integer())
                return false;
            confirmed.seconds = run["seconds"].get<int>();
            out.runs.push_back(confirmed);
        }
    }
    return true;
}

}  // namespace server
