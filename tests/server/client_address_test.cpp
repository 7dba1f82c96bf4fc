// SPDX-License-Identifier: GPL-3.0-or-later
// Whom a request counts against: the peer, unless it is a trusted proxy,
// whose X-Forwarded-For is then read from the right.
#include "server/client_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* name;
    const char* peer;
    const char* forwardedFor;
    std::vector<std::string> proxies;
    const char* client;
};

class ClientAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ClientAddressTest, IsTheOneNoTrustedProxyStandsFor) {
    const AddressCase& c = GetParam();
    std::vector<server::AddressRange> proxies;
    for (const std::string& proxy : c.proxies) proxies.push_back(*server::parseAddressRange(proxy));
    EXPECT_EQ(server::clientAddress(c.peer, c.forwardedFor, proxies), c.client);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ClientAddressTest,
    ::testing::Values(
        AddressCase{"NoProxy", "203.0.113.5", "", {}, "203.0.113.5"},
        AddressCase{"HeaderFromAnyoneElseIsIgnored", "203.0.113.5", "198.51.100.7", {"127.0.0.1"}, "203.0.113.5"},
        AddressCase{"TrustedProxy", "127.0.0.1", "198.51.100.7", {"127.0.0.1"}, "198.51.100.7"},
        AddressCase{"ForgedLeftPartIsIgnored", "127.0.0.1", "1.2.3.4, 198.51.100.7", {"127.0.0.1"}, "198.51.100.7"},
        AddressCase{"ChainOfProxies", "10.0.0.2", "198.51.100.7, 10.0.0.1", {"10.0.0.0/8"}, "198.51.100.7"},
        AddressCase{"GarbageStopsTheWalk", "127.0.0.1", "198.51.100.7, bogus", {"127.0.0.1"}, "127.0.0.1"},
        AddressCase{"MappedV4", "::ffff:203.0.113.5", "", {}, "203.0.113.5"},
        AddressCase{"V6Proxy", "::1", "[2001:db8::1]", {"::1"}, "2001:db8::1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClientAddress, RangesAreReadOrRefused) {
    EXPECT_TRUE(server::parseAddressRange("192.168.0.0/16"));
    EXPECT_TRUE(server::parseAddressRange("fd00::/8"));
    EXPECT_FALSE(server::parseAddressRange("192.168.0.0/33"));
    EXPECT_FALSE(server::parseAddressRange("proxy.example.org"));
    EXPECT_FALSE(server::parseAddressRange("10.0.0.0/"));
}

TEST(ClientAddress, AnIpv6ClientCountsByItsNetwork) {
    EXPECT_EQ(server::rateLimitKey("2001:db8:1:2:3:4:5:6"), server::rateLimitKey("2001:db8:1:2:ffff::1"));
    EXPECT_NE(server::rateLimitKey("2001:db8:1:2::1"), server::rateLimitKey("2001:db8:1:3::1"));
    EXPECT_EQ(server::rateLimitKey("203.0.113.5"), "203.0.113.5");
}

}  // namespace
