// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 (FIPS 180-4), for the digests a recording carries: of the files
// the session started with, and of the recording itself up to its end line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using Sha256Digest = std::array<uint8_t, 32>;

// A digest taken piece by piece, as the bytes come.
class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest of everything added; the object starts afresh.
    Sha256Digest finish();

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockBytes_ = 0;
    uint64_t totalBytes_ = 0;
};

Sha256Digest sha256Of(std::string_view bytes);

// As 64 lower-case hexadecimal digits.
std::string hexOf(const Sha256Digest& digest);
// Reads 64 hexadecimal digits (either case); false for anything else.
bool digestFromHex(std::string_view hex, Sha256Digest& digest);

}  // namespace host
