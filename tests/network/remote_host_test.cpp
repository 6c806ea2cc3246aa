/*
 * Checks two functions that read remote addresses as text. canonical_remote_host() turns a single
 * unicast address into one fixed spelling or gives nothing, and is_local_address() tells whether
 * an address, with or without a port, means this machine. They differ on purpose in what they
 * take: the first refuses a port, the wildcard and loopback, while the second has to recognise
 * them. The tests are tables of input and expected result, and a failing row prints its input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "network/remote_host.h"

namespace tarvenix::network {
namespace {

TEST(CanonicalRemoteHost, AcceptsOneUnicastAddressWrittenCanonically) {
    // IPv6 comes out in lower case, without leading zeros, brackets or zone, and with the longest
    // run of zeros shortened. Of two equal runs the first is taken, so 2001:DB8:0:0:1:0:0:1
    // becomes 2001:db8::1:0:0:1, and a single zero group is left written out.
    const struct {
        std::string text;
        std::string canonical;
    } cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"  10.0.0.1\t", "10.0.0.1"},
        {"[192.168.1.1]", "192.168.1.1"},
        {"FE80::0001", "fe80::1"},
        {"[fe80::1%12]", "fe80::1"},
        {"fe80::1%eth0", "fe80::1"},
        {"2001:DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"2001:db8:0:0:0:0:2:1", "2001:db8::2:1"},
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        {"::ffff:198.51.100.7", "198.51.100.7"},
        {"::FFFF:c633:6407", "198.51.100.7"},
        {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
        {"1::", "1::"},
        {"::2", "::2"},
    };
    for (const auto& c : cases) {
        // The expected text is wrapped in an optional, so a refused input fails the comparison
        // instead of being dereferenced.
        EXPECT_EQ(canonical_remote_host(c.text), std::optional<std::string>(c.canonical)) << c.text;
    }
}

TEST(CanonicalRemoteHost, RefusesEverythingElse) {
    for (const std::string& text : std::vector<std::string>{"",
                                                            " ",
                                                            "-",
                                                            "*",
                                                            "Any",
                                                            "LocalSubnet",
                                                            "DNS",
                                                            "example.com",
                                                            "10.0.0.1-10.0.0.9",
                                                            "10.0.0.0/8",
                                                            "1.2.3.4,5.6.7.8",
                                                            "1.2.3.4 5.6.7.8",
                                                            "1.2.3.4:80",
                                                            "[fe80::1]:443",
                                                            "01.2.3.4",
                                                            "1.2.3",
                                                            "1.2.3.4.5",
                                                            "256.1.1.1",
                                                            "1.2.3.4.",
                                                            "+1.2.3.4",
                                                            "0x7f.0.0.1",
                                                            "0.0.0.0",
                                                            "127.0.0.1",
                                                            "127.8.9.10",
                                                            "224.0.0.1",
                                                            "239.255.255.250",
                                                            "255.255.255.255",
                                                            "::",
                                                            "::1",
                                                            "[::1]",
                                                            "ff02::1",
                                                            "::ffff:127.0.0.1",
                                                            "::ffff:0.0.0.0",
                                                            "1:2:3:4:5:6:7:8:9",
                                                            "1::2::3",
                                                            ":1::",
                                                            "12345::",
                                                            "fe80::1%",
                                                            "fe80::1%1 2",
                                                            "fe80::1%$(x)",
                                                            "1.2.3.4%12",
                                                            "[1.2.3.4",
                                                            "fe80::g",
                                                            std::string("1.2.3.4\0", 8),
                                                            "1.2.3.4\n5.6.7.8"}) {
        // Refusal is an empty optional; no exception is expected, even for the empty string.
        EXPECT_FALSE(canonical_remote_host(text).has_value()) << text;
    }
}

// Every spelling of this machine the connection list (netstat, /proc, sock_diag) can give, with and without
// a port, against peers that only look alike.
TEST(IsLocalAddress, LoopbackUnspecifiedAndWildcardInEverySpelling) {
    const struct {
        std::string address;
        bool local;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:49714", true},
        {"127.5.6.7", true},
        {"127.5.6.7:8080", true},
        {"127.255.255.254:1", true},
        {" 127.0.0.1:80\t", true},
        {"::1", true},
        {"[::1]", true},
        {"[::1]:443", true},
        {"0:0:0:0:0:0:0:1", true},
        {"[0:0:0:0:0:0:0:1]:5000", true},
        {"0000::0001", true},
        {"[::1%1]:443", true},
        {"::ffff:127.0.0.1", true},
        {"[::ffff:127.0.0.1]:8080", true},
        {"::ffff:127.9.8.7", true},
        {"::ffff:7f00:1", true},
        {"0.0.0.0", true},
        {"0.0.0.0:0", true},
        {"::", true},
        {"[::]", true},
        {"[::]:0", true},
        {"::ffff:0.0.0.0", true},
        {"*", true},
        {"*:*", true},
        {"*:53", true},
        {"", false},
        {"-", false},
        {"203.0.113.9", false},
        {"203.0.113.9:443", false},
        {"126.255.255.255:80", false},
        {"128.0.0.1", false},
        {"10.127.0.1:80", false},
        {"::2", false},
        {"::1:80", false},  // a bare IPv6 address is taken whole: ::1:80 is no loopback
        {"[::2]:443", false},
        {"[fe80::1%12]:443", false},
        {"fe80::1", false},
        {"::ffff:198.51.100.7", false},
        {"[::ffff:203.0.113.9]:443", false},
        {"::127.0.0.1", false},  // IPv4-compatible, not mapped
        {"1::", false},
        {"localhost", false},
        {"localhost:80", false},
        {"[::1", false},
        {"[::1]x", false},
        {"0127.0.0.1", false},
        {"127.0.0", false},
    };
    for (const auto& c : cases) {
        // Comparing with the expected flag lets one table hold both the local spellings and their
        // look-alikes.
        EXPECT_EQ(is_local_address(c.address), c.local) << c.address;
    }
}

}  // namespace
}  // namespace tarvenix::network
