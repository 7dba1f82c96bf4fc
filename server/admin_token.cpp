// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/admin_token.h"

#include "server/digest.h"

#include <sys/stat.h>

#include <cstdio>

namespace server {

// Keeps the SHA-256 of a token read from a file and checks request headers against it. load looks
// at no more than 4096 bytes, cuts them at the first CR or LF, strips trailing blanks and refuses
// what is then too short. Until a load has succeeded, admits refuses every header.
bool AdminToken::load(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the admin token file " + path;
        return false;
    }
    std::string bytes(4096, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    const size_t end = bytes.find_first_of("\r\n");
    // Without a line end, end is npos and substr keeps the whole text.
    std::string token = bytes.substr(0, end);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.pop_back();
    if (token.size() < kAdminTokenMinBytes) {
        error = "the admin token in " + path + " is shorter than " + std::to_string(kAdminTokenMinBytes) +
                " characters";
        return false;
    }
    struct stat status {};
    // Any group or other permission bit brings the warning, as with mode 0640, but loading goes
    // on.
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 0077) != 0)
        std::fprintf(stderr, "korvalinx-server: warning: %s can be read by other users (chmod 600 it)\n", path.c_str());
    digest_ = sha256Hex(token);
    return true;
}

bool AdminToken::admits(std::string_view authorization) const {
    if (!digest_) return false;
    constexpr std::string_view kScheme = "Bearer ";
    if (!authorization.starts_with(kScheme)) return false;
    // Digests of equal length, compared byte for byte to the end: the time
    // tells nothing of how much of a guess was right.
    const std::string given = sha256Hex(authorization.substr(kScheme.size()));
    unsigned char difference = 0;
    // Both digests have 64 digits, so the index stays inside digest_. The OR gathers every
    // differing bit and stays zero only when all digits match.
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ (*digest_)[i]);
    return difference == 0;
}

}  // namespace server
