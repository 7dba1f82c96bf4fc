// SPDX-License-Identifier: GPL-3.0-or-later
// Who sent a request, for the rate limit: the peer's address, or, when the
// peer is one of the configured proxies, the address the proxies say they
// forwarded for (X-Forwarded-For, read from the right: each trusted proxy
// names the one before it). A header from anyone else is never believed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// An address or a network: "127.0.0.1", "10.0.0.0/8", "::1", "fd00::/8".
struct AddressRange {
    std::array<uint8_t, 16> bytes{};  // IPv4 as ::ffff:a.b.c.d
    int prefixBits = 128;
};

std::optional<AddressRange> parseAddressRange(std::string_view text);

// The client's address as written (IPv4-mapped IPv6 as plain IPv4); the
// peer's own when it is no trusted proxy or the header names nobody else.
std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<AddressRange>& trustedProxies);

// The key a rate limit counts by: an IPv4 address, or the /64 network of an
// IPv6 address (one household's or one machine's usual share).
std::string rateLimitKey(std::string_view address);

}  // namespace server
