/*
 * Pins down canonical_remote_host with two tables: texts that must come back as one address in one
 * fixed spelling, and texts that must come back as an empty optional. The rows share no state, so
 * they can be added or reordered freely. Moving a text from one table to the other changes what
 * the function promises its callers, and any new accepted spelling needs its canonical form
 * written beside it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "network/remote_host.h"

namespace tarvenix::network {
namespace {

// Outer blanks, square brackets and a zone suffix are dropped, hex digits become lower case and
// lose their leading zeros. The longest run of zero groups is shortened, the first one on a tie:
// 2001:DB8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1. A single zero group stays as 0.
TEST(CanonicalRemoteHost, AcceptsOneUnicastAddressWrittenCanonically) {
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
        // Comparing with a filled optional makes an empty result an ordinary mismatch, so a
        // refused row fails without stopping the rows after it.
        EXPECT_EQ(canonical_remote_host(c.text), std::optional<std::string>(c.canonical)) << c.text;
    }
}

TEST(CanonicalRemoteHost, RefusesEverythingElse) {
    // The row with a NUL is built with the explicit length 8, seven characters and the NUL. Built
    // from the bare literal, the string would end before the NUL and be the acceptable 1.2.3.4.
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
        EXPECT_FALSE(canonical_remote_host(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace tarvenix::network
