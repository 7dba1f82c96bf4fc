// SPDX-License-Identifier: GPL-3.0-or-later
// A submitted run as it comes in the body of POST /api/v1/runs: either a
// JSON object {"recording": TEXT, "name": NAME, "seconds": N} (name and
// seconds being what the sender claims, both optional), or the recording's
// text alone (text/plain). Every limit is checked here, before anything is
// replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct SubmissionLimits {
    size_t maxBytes = size_t{8} << 20;       // the body, and the recording in it
    size_t maxLines = 500000;                // lines of the recording
    size_t maxLineBytes = size_t{128} << 10; // one line (a title picture carried whole is 86 KB)
    int64_t maxSessionUs = int64_t{4} * 3600 * 1000000;  // machine time of the session
};

// The longest name a claim may give (the games keep 10 characters, each of
// at most 3 bytes in UTF-8).
inline constexpr size_t kClaimedNameMaxBytes = 64;

struct Submission {
    std::string recording;
    std::optional<std::string> claimedName;  // UTF-8
    std::optional<int> claimedSeconds;
};

// Why a body is refused: the HTTP status and one line for the sender.
struct Refusal {
    int status = 0;
    std::string reason;
};

// JSON or plain text by the Content-Type (its parameters, such as the
// charset, aside). False with the refusal set for anything else.
bool parseSubmission(std::string_view contentType, std::string_view body, const SubmissionLimits& limits,
                     Submission& submission, Refusal& refusal);

// What the checks before a replay find in a recording.
struct RecordingFacts {
    std::string program;  // korvalinx or korvalinx-classic
    std::string version;
    int64_t sessionUs = 0;  // the time of its last event
    size_t lines = 0;
};

// The recording's own checks: text of whole UTF-8 lines without control
// characters, within the limits, a headless script naming its program and
// version, ended by the digest of everything before that line. False with
// the refusal (422, or 413 for a limit) set.
bool checkRecording(std::string_view text, const SubmissionLimits& limits, RecordingFacts& facts, Refusal& refusal);

// Whether text is UTF-8 throughout and holds no control character but tab,
// CR and LF.
bool isPlainText(std::string_view text, size_t& badByte);

}  // namespace server
