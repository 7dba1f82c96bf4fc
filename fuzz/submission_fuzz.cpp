// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the body of a submission to the world table: as JSON or as
// plain text (the first byte chooses), then its recording checked. Each is
// taken or refused with a status and a reason; nothing else happens.
#include "server/submission.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* type = (data[0] & 1) ? "application/json; charset=utf-8" : "text/plain";
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    server::SubmissionLimits limits;
    limits.maxBytes = 1 << 16;
    limits.maxLines = 2000;
    server::Submission submission;
    server::Refusal refusal;
    if (!server::parseSubmission(type, body, limits, submission, refusal)) {
        if (refusal.status < 400 || refusal.reason.empty()) __builtin_trap();
        return 0;
    }
    server::RecordingFacts facts;
    if (!server::checkRecording(submission.recording, limits, facts, refusal)) {
        if (refusal.status < 400 || refusal.reason.empty()) __builtin_trap();
        return 0;
    }
    if (facts.program != "korvalinx" && facts.program != "korvalinx-classic") __builtin_trap();
    return 0;
}
