// SPDX-License-Identifier: GPL-3.0-or-later
// Where a recording's session began and how far its input goes. A page sends
// the recording of its session after each run it confirmed, so a later
// recording of the session holds the earlier runs again: it begins with the
// same lines, the settings the session started with and then the same input
// events up to the earlier recording's last (which then ends with its final
// shot, the close and its end line). The world table keeps such a run once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

struct SessionInputs {
    std::string sessionKey;    // SHA-256 of every line before the first event
    int64_t inputsBytes = 0;   // the text up to the end of its last input event
    std::string inputsDigest;  // SHA-256 of those bytes
};

// Of a recording the checks have taken (a headless script, lines ended by LF).
SessionInputs sessionInputsOf(std::string_view recording);

}  // namespace server
