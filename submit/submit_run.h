// SPDX-License-Identifier: GPL-3.0-or-later
// Sending one recording to a world table: the request as the command line
// gives it, and the answer as the player reads it.
#pragma once

#include <optional>
#include <string>

namespace submit {

inline constexpr int kRefused = 1;       // the server checked the run and refused it
inline constexpr int kUsageError = 2;
inline constexpr int kNotReached = 3;    // no answer, or none now (busy, down): try again later

struct Request {
    std::string url;        // the server: http://host:port/ or https://host/path/
    std::string file;       // the recording
    std::optional<std::string> name;  // what the player claims
    std::optional<int> seconds;
    std::string caFile;     // certificates to trust instead of the system's
};

enum class Parsed { Run, Help, Version, Error };
Parsed parseArguments(int argc, char** argv, Request& request, std::string& error);
void printHelp();

struct Outcome {
    int status = kNotReached;
    std::string message;  // lines for the player, each ended by a newline
};

Outcome send(const Request& request);

// The answer of the server, as lines for the player.
Outcome outcomeOf(int httpStatus, const std::string& body, const std::string& serverUrl);

}  // namespace submit
