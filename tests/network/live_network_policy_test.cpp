// The Live Network defence's own rules: the recent-blocks list, the trusted list, the threshold box and
// the addresses blocking would cut the machine off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/live_network_policy.h"

namespace tarvenix::network {
namespace {

// One adapter with an address of each kind the protection rule looks at. Two IPv6 entries carry a
// %2 zone, while the hosts they are compared with do not.
std::vector<platform::NetworkAdapter> office_adapters() {
    platform::NetworkAdapter ethernet;
    ethernet.name = "eth0";
    ethernet.ipv4 = {"192.168.1.20"};
    ethernet.ipv6 = {"fe80::20%2", "2001:db8::20"};
    ethernet.gateways = {"192.168.1.1", "fe80::1%2"};
    ethernet.dns_servers = {"192.168.1.2", "2001:db8::53"};
    ethernet.state = platform::AdapterState::connected;
    return {ethernet};
}

// Adding .1 to .25 pushes out the five oldest and leaves .6 to .25, oldest first. Adding .25 again
// changes nothing; stored twice, it would have pushed out .6.
TEST(LiveNetworkPolicy, RecentBlocksKeepTheLastTwentyWithoutRepeats) {
    std::vector<std::string> recent;
    for (int i = 1; i <= 25; ++i) {
        remember_blocked_host(recent, "203.0.113." + std::to_string(i));
    }
    remember_blocked_host(recent, "203.0.113.25");
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), "203.0.113.6");
    EXPECT_EQ(recent.back(), "203.0.113.25");
    forget_blocked_host(recent, "203.0.113.6");
    EXPECT_EQ(recent.front(), "203.0.113.7");
}

// Both spellings of 2001:db8::5 become one entry, and blank entries vanish. A name that is no
// address, such as corp-proxy, is kept. Sorting is by text, not by numeric address.
TEST(LiveNetworkPolicy, AllowlistIsTrimmedCanonicalSortedAndUnique) {
    EXPECT_EQ(normalized_allowlist({" 8.8.8.8 ", "", "[2001:DB8::0005]", "1.1.1.1", "8.8.8.8", "2001:db8::5",
                                    "  ", "corp-proxy"}),
              (std::vector<std::string>{"1.1.1.1", "2001:db8::5", "8.8.8.8", "corp-proxy"}));
}

TEST(LiveNetworkPolicy, ThresholdBoxIndexes) {
    // The box offers 2, 3 and 4 at indexes 0 to 2. Any other threshold tried here selects index 0,
    // so 5 reads back as 2.
    const struct {
        int threshold;
        int index;
        int back;
    } cases[] = {{2, 0, 2}, {3, 1, 3}, {4, 2, 4}, {5, 0, 2}, {0, 0, 2}, {-3, 0, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(threshold_index(c.threshold), c.index) << c.threshold;
        EXPECT_EQ(threshold_for_index(c.index), c.back) << c.threshold;
    }
    // An index of -1 also maps to 2, the lowest threshold.
    EXPECT_EQ(threshold_for_index(-1), 2);
}

TEST(LiveNetworkPolicy, TheMachinesOwnAddressesGatewaysAndResolversAreProtected) {
    const auto adapters = office_adapters();
    const struct {
        std::string host;
        bool protected_host;
        std::string reason_part;
    } cases[] = {
        {"192.168.1.20", true, "an address of this machine (eth0)"},
        {"fe80::20", true, "an address of this machine"},  // the zone of the adapter's address is dropped
        {"192.168.1.1", true, "a default gateway of this machine (eth0)"},
        {"fe80::1", true, "a default gateway"},
        {"2001:db8::53", true, "a DNS server of this machine (eth0)"},
        {"192.168.1.77", false, ""},  // a private peer stays eligible
        {"203.0.113.9", false, ""},
    };
    for (const auto& c : cases) {
        const auto reason = protected_host_reason(c.host, adapters);
        // Must be fatal-checked first, because the reason is read only for hosts that have one.
        ASSERT_EQ(reason.has_value(), c.protected_host) << c.host;
        if (reason) {
            EXPECT_NE(reason->find(c.reason_part), std::string::npos) << *reason;
        }
    }
}

TEST(LiveNetworkPolicy, LockdownTakesTheTopSixThatMayBeBlocked) {
    const std::vector<std::pair<std::string, int>> peers = {
        {"[2001:db8::5]", 30}, {"192.168.1.1", 20}, {"8.8.8.8", 15},    {"224.0.0.251", 9},
        {"203.0.113.9", 8},    {"10.0.0.9", 7},     {"198.51.100.1", 6}};
    const auto candidates = lockdown_candidates(peers, {"8.8.8.8"}, office_adapters());
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].host, "2001:db8::5");  // the bare address the firewall takes
    EXPECT_EQ(candidates[0].count, 30);
    EXPECT_EQ(candidates[1].host, "203.0.113.9");
    EXPECT_EQ(candidates[2].host, "10.0.0.9");  // the seventh peer is beyond the six looked at

    // Trust outweighs volume: 40 connections do not make a trusted host a candidate.
    EXPECT_TRUE(lockdown_candidates({{"8.8.8.8", 40}}, {"8.8.8.8"}, {}).empty());
}

// Resetting one host brings its count back to 0 and leaves the other host's count alone.
TEST(LiveNetworkPolicy, CriticalHitsCountPerHostUntilReset) {
    CriticalHits hits;
    EXPECT_EQ(hits.add("203.0.113.9"), 1);
    EXPECT_EQ(hits.add("198.51.100.1"), 1);
    EXPECT_EQ(hits.add("203.0.113.9"), 2);
    hits.reset("203.0.113.9");
    EXPECT_EQ(hits.count("203.0.113.9"), 0);
    EXPECT_EQ(hits.count("198.51.100.1"), 1);
}

}  // namespace
}  // namespace tarvenix::network
