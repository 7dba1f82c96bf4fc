// SPDX-License-Identifier: GPL-3.0-or-later
// The moderator's token, read once at start from a file (its first line):
// whoever presents it may hide a run or show it again. It is compared in
// constant time and never written anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr size_t kAdminTokenMinBytes = 16;

class AdminToken {
public:
    // False with the reason in error when the file cannot be read or its
    // token is too short to be a secret.
    bool load(const std::string& path, std::string& error);
    bool configured() const { return digest_.has_value(); }
    // Whether an Authorization header is "Bearer" and the token.
    bool admits(std::string_view authorization) const;

private:
    std::optional<std::string> digest_;  // SHA-256 of the token
};

}  // namespace server
