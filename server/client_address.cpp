// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/client_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace server {

namespace {

// Works out which address a request counts under. Addresses are parsed into one 16-byte form, IPv4
// included, so that the range checks, the walk through the forwarded header and the rate-limit key
// all work on the same bytes. clientAddress starts at the peer and moves left through the header
// only while the address in hand lies in a proxy range.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::array<uint8_t, 16>> parseAddress(std::string_view text) {
    text = trimmed(text);
    // [v6] and [v6]:port, as some proxies write them.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // Whatever follows the closing bracket is dropped, so [::1]:8080 gives ::1.
        text = text.substr(1, close - 1);
    }
    if (text.empty() || text.size() > 45) return std::nullopt;
    // inet_pton needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    std::array<uint8_t, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        bytes[10] = 0xff;
        bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool isMappedV4(const std::array<uint8_t, 16>& bytes) {
    static const uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(bytes.data(), kPrefix, 12) == 0;
}

std::string written(const std::array<uint8_t, 16>& bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    if (isMappedV4(bytes)) {
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
    } else {
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    }
    return text;
}

bool within(const std::array<uint8_t, 16>& address, const AddressRange& range) {
    int bits = range.prefixBits;
    for (size_t i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        // An IPv4 /12 is stored as 108 bits: thirteen bytes compare whole, then 4 bits are left
        // and the mask is 0xf0. A prefix of 0 makes no pass and matches every address.
        const uint8_t mask = bits >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - bits));
        // Both sides are masked, so host bits left set in the configured range make no difference.
        if ((address[i] & mask) != (range.bytes[i] & mask)) return false;
    }
    return true;
}

bool trusted(const std::array<uint8_t, 16>& address, const std::vector<AddressRange>& proxies) {
    for (const AddressRange& range : proxies)
        if (within(address, range)) return true;
    return false;
}

}  // namespace

std::optional<AddressRange> parseAddressRange(std::string_view text) {
    std::string_view address = text;
    int prefix = -1;
    const size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        address = text.substr(0, slash);
        const std::string_view bits = text.substr(slash + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), value);
        // The number must fill everything after the slash: "8x" and an empty suffix are refused.
        if (error != std::errc() || end != bits.data() + bits.size() || bits.empty()) return std::nullopt;
        prefix = value;
    }
    const std::optional<std::array<uint8_t, 16>> bytes = parseAddress(address);
    if (!bytes) return std::nullopt;
    // Only the dotted form counts its prefix in IPv4 bits. A mapped address written with colons
    // keeps the 128-bit scale, so its /104 covers the same network as a dotted /8, which is stored
    // as 8 + 96.
    const bool v4 = isMappedV4(*bytes) && address.find(':') == std::string_view::npos;
    const int most = v4 ? 32 : 128;
    if (prefix < 0) prefix = most;
    if (prefix > most) return std::nullopt;
    return AddressRange{*bytes, v4 ? prefix + 96 : prefix};
}

std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<AddressRange>& trustedProxies) {
    const std::optional<std::array<uint8_t, 16>> peerBytes = parseAddress(peer);
    // A peer that is no numeric address comes back unchanged, and the header is not looked at.
    if (!peerBytes) return std::string(peer);
    if (!trusted(*peerBytes, trustedProxies)) return written(*peerBytes);
    // From the right: the first address no trusted proxy stands for.
    std::array<uint8_t, 16> client = *peerBytes;
    std::string_view rest = forwardedFor;
    while (!rest.empty()) {
        const size_t comma = rest.rfind(',');
        const std::string_view item = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
        // For "a, b" the first pass takes b and leaves "a"; without a comma the rest becomes empty
        // and the loop ends after this item.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        const std::optional<std::array<uint8_t, 16>> bytes = parseAddress(item);
        if (!bytes) break;  // a name or garbage: believe nothing further left
        // Stored before the proxy check, so when every entry is a proxy the leftmost one is the
        // answer.
        client = *bytes;
        if (!trusted(client, trustedProxies)) break;
    }
    return written(client);
}

std::string rateLimitKey(std::string_view address) {
    const std::optional<std::array<uint8_t, 16>> bytes = parseAddress(address);
    // Text that does not parse serves as its own key.
    if (!bytes) return std::string(address);
    if (isMappedV4(*bytes)) return written(*bytes);
    std::array<uint8_t, 16> network = *bytes;
    // Clearing the lower 64 bits gives one key to the whole network: fd00::1 and fd00::2 both
    // become fd00::/64.
    std::memset(network.data() + 8, 0, 8);
    return written(network) + "/64";
}

}  // namespace server
