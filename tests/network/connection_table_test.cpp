/*
 * Checks the pure text side of the connection table, so no command has to run. Netstat text is
 * parsed into rows, remote address strings are split into host and port, and hosts are judged
 * public or local. The same kind of rows then go through the ranking and the per-host count of
 * peers. Each test builds its own input and shares no state with the others, so order between them
 * does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/connection_table.h"

namespace tarvenix::network {
namespace {

// The input mixes rows to keep with rows to drop. A TCP row without a state and a UDP row without
// a foreign address are dropped, as are TCPX and lower-case tcp. Text after the state is ignored,
// a tab may lead the row, and the last row counts without a line break. UDP prints no state, so
// the parser fills in LISTENING.
TEST(ParseNetstatOutput, KeepsTcpAndUdpRowsAsPrinted) {
    const std::string text =
        "\r\nActive Connections\r\n\r\n"
        "  Proto  Local Address          Foreign Address        State\r\n"
        "  TCP    10.0.0.5:49712         52.97.1.2:443          ESTABLISHED\r\n"
        "\t TCP    [fe80::5%12]:49714     [fe80::1%12]:443       SYN_SENT   extra\r\n"
        "  TCP    10.0.0.5:49720         8.8.8.8:53\r\n"
        "  UDP    0.0.0.0:5353           *:*\r\n"
        "  UDP    0.0.0.0:5355\r\n"
        "  TCPX   1.1.1.1:1 2.2.2.2:2 ESTABLISHED\r\n"
        "  tcp    1.1.1.1:1 2.2.2.2:2 ESTABLISHED\n"
        "TCP 1.1.1.1:1 2.2.2.2:2 TIME_WAIT";
    const std::vector<ConnectionRow> expected = {
        {"TCP", "10.0.0.5:49712", "52.97.1.2:443", "ESTABLISHED"},
        {"TCP", "[fe80::5%12]:49714", "[fe80::1%12]:443", "SYN_SENT"},
        {"UDP", "0.0.0.0:5353", "*:*", "LISTENING"},
        {"TCP", "1.1.1.1:1", "2.2.2.2:2", "TIME_WAIT"},
    };
    EXPECT_EQ(parse_netstat_output(text), expected);
    EXPECT_TRUE(parse_netstat_output("").empty());
}

TEST(RemoteAddress, HostAndPortOfEachForm) {
    const struct {
        std::string value;
        std::string host;
        std::string port;
    } cases[] = {
        {"", "", ""},
        {"*", "", ""},
        {"*:*", "", ""},
        {"  *:*  ", "", ""},
        {"[fe80::1]:443", "fe80::1", "443"},
        {"[[fe80::1]]:443", "fe80::1", "443"},
        {"[fe80::1%12]:443", "fe80::1%12", "443"},
        {"fe80::1", "fe80::1", ""},
        {"[::]:0", "::", "0"},
        {"10.0.0.1:8080", "10.0.0.1", "8080"},
        {" 10.0.0.1:8080 ", "10.0.0.1", "8080"},
        {"10.0.0.1", "10.0.0.1", ""},
        {"10.0.0.1:", "10.0.0.1", ""},
        {"[fe80::1]", "[fe80:", "1]"},
        {"host:1:2]", "host:1", "2]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract_remote_host(c.value), c.host) << c.value;
        EXPECT_EQ(extract_remote_port(c.value), c.port) << c.value;
    }
}

TEST(RemoteAddress, PublicHostsAreAllButTheLocalForms) {
    for (const std::string host : {"", "  ", "*", "::1", "[::]", "0.0.0.0", "127.0.0.1", " 127.0.0.1 ",
                                   "::", "127.0.0.2", "[::1]", "::ffff:127.0.0.1", "0:0:0:0:0:0:0:1"}) {
        EXPECT_FALSE(is_public_remote_host(host)) << host;
    }
    // Walks the exported list itself, so an entry added there is covered without touching this
    // test.
    for (const std::string_view host : IGNORED_REMOTE_HOSTS) {
        EXPECT_FALSE(is_public_remote_host(host)) << host;
    }
    // Private and link-local addresses are peers; so is the snapshot's placeholder.
    for (const std::string host : {"10.0.0.1", "192.168.1.1", "fe80::1", "[fe80::1]", "-"}) {
        EXPECT_TRUE(is_public_remote_host(host)) << host;
    }
}

TEST(RankLiveNetworkRows, OrdersByStateProtocolAndRemoteKeepingTies) {
    const std::vector<ConnectionRow> rows = {
        {"TCP", "a", "9.9.9.9:1", "TIME_WAIT"},    {"UDP", "b", "*:*", "LISTENING"},
        {"TCP", "c", "9.0.0.1:1", "established"},  {"TCP", "d", "10.0.0.1:1", "ESTABLISHED"},
        {"TCP", "e", "1.1.1.1:1", "CLOSE_WAIT"},   {"tcp", "f", "5.5.5.5:1", "SYN_SENT"},
        {"TCP", "g", "10.0.0.1:1", "ESTABLISHED"}, {"TCP", "h", "2.2.2.2:1", "LISTENING"},
    };
    std::vector<std::string> order;
    for (const auto& row : rank_live_network_rows(rows)) {
        order.push_back(row.local);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"f", "d", "g", "c", "h", "b", "a", "e"}));
}

TEST(TopLiveNetworkPeers, CountsTrackedRowsPerHostWithBracketsKept) {
    std::vector<ConnectionRow> rows = {
        {"TCP", "l", "[fe80::1]:443", "ESTABLISHED"},
        {"TCP", "l", "[fe80::1]:444", "time_wait"},
        {"TCP", "l", "5.5.5.5:80", "SYN_SENT"},
        {"TCP", "l", "5.5.5.5:81", "SYN_SENT"},
        {"TCP", "l", "4.4.4.4:80", "ESTABLISHED"},
        {"TCP", "l", "4.4.4.4:80", "ESTABLISHED"},
        {"TCP", "l", "6.6.6.6:80", "CLOSE_WAIT"},
        {"TCP", "l", "127.0.0.1:80", "ESTABLISHED"},
        {"UDP", "l", "*:*", "LISTENING"},
        {"TCP", "l", "nohost", "ESTABLISHED"},
        // Loopback in the spellings other than the listed ones is no peer either.
        {"TCP", "l", "[::1]:5000", "ESTABLISHED"},
        {"TCP", "l", "[::1]:5001", "ESTABLISHED"},
        {"TCP", "l", "[::1]:5002", "SYN_SENT"},
        {"TCP", "l", "127.5.6.7:80", "TIME_WAIT"},
        {"TCP", "l", "[::ffff:127.0.0.1]:80", "ESTABLISHED"},
        {"TCP", "l", "::ffff:127.0.0.1", "ESTABLISHED"},
        {"TCP", "l", "0:0:0:0:0:0:0:1", "ESTABLISHED"},
    };
    // Equal counts are ordered by host text, and a bracket sorts after the digits.
    const std::vector<std::pair<std::string, int>> expected = {
        {"4.4.4.4", 2}, {"5.5.5.5", 2}, {"[fe80::1]", 2}, {"nohost", 1}};
    EXPECT_EQ(top_live_network_peers(rows), expected);
    EXPECT_EQ(top_live_network_peers(rows, 2).size(), 2u);
}

}  // namespace
}  // namespace tarvenix::network
