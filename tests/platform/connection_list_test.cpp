/*
 * Checks how TCP connections are written as text and how they are read from the system. The first
 * tests feed fixed input to the formatting, state-name and /proc/net/tcp parsing functions, and
 * the last opens real loopback connections and looks for them in the system's list. Rows are
 * compared by their text, so a change in how an endpoint or a state is written also shows up in
 * the parser and system tests.
 */
#include "platform/connection_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "platform/loopback_connections.h"

namespace tarvenix::platform {
namespace {

// The address bytes come in the order they are written and the port as an ordinary number. IPv6
// addresses get brackets to keep their colons apart from the port, but a mapped IPv4 address is
// written as plain IPv4 without them.
TEST(ConnectionText, AddressesAreWrittenAsNetstatWritesThem) {
    const std::array<std::uint8_t, 4> v4 = {203, 0, 113, 9};
    EXPECT_EQ(endpoint_text(v4, 443), "203.0.113.9:443");
    // The zone is written only for link-local addresses, those whose first ten bits match fe80.
    // The rows with febf and fec0 are the last prefix inside that range and the first beyond it:
    // bf & c0 is 80, but c0 & c0 is c0. A scope of 0 is not written.
    const struct {
        std::array<std::uint8_t, 16> bytes;
        std::uint32_t scope;
        std::string endpoint;
    } cases[] = {
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, "[2001:db8::1]:80"},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 12, "[fe80::1%12]:80"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "[::]:80"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, "[::1]:80"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4096, "[::1]:80"},  // only link-local has a zone
        {{0xfe, 0xbf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 3, "[febf::2%3]:80"},
        {{0xfe, 0xc0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 3, "[fec0::2]:80"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}, 0, "127.0.0.1:80"},
        // Equal zero runs: the first is shortened; a single zero group stays.
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, "[2001:db8::1:0:0:1]:80"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 0, "[2001:db8:0:1:1:1:1:1]:80"},
        {{0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "[abcd::]:80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endpoint_text(c.bytes, 80, c.scope), c.endpoint);
    }
}

TEST(ConnectionText, StatesCarryTheirWindowsNames) {
    // The index is the state number. 0 and 13 lie outside the known range and must give an empty
    // name, and so must 10, the listening state, which keeps listeners out of the list. Numbers 3
    // and 12 are both stages of a half-open connection and share one name.
    const std::vector<std::string> linux_names = {"",
                                                  "ESTABLISHED",
                                                  "SYN_SENT",
                                                  "SYN_RECEIVED",
                                                  "FIN_WAIT_1",
                                                  "FIN_WAIT_2",
                                                  "TIME_WAIT",
                                                  "CLOSED",
                                                  "CLOSE_WAIT",
                                                  "LAST_ACK",
                                                  "",
                                                  "CLOSING",
                                                  "SYN_RECEIVED",
                                                  ""};
    for (int state = 0; state < static_cast<int>(linux_names.size()); ++state) {
        EXPECT_EQ(linux_tcp_state_name(state), linux_names[state]) << state;
    }
    // Windows numbers the same states differently: 1 is CLOSED here but ESTABLISHED on Linux, and
    // listening is 2, again without a name. The two functions cannot stand in for each other.
    const std::vector<std::string> windows_names = {
        "",           "CLOSED",     "",        "SYN_SENT", "SYN_RECEIVED", "ESTABLISHED", "FIN_WAIT_1",
        "FIN_WAIT_2", "CLOSE_WAIT", "CLOSING", "LAST_ACK", "TIME_WAIT",    "DELETE_TCB",  ""};
    for (int state = 0; state < static_cast<int>(windows_names.size()); ++state) {
        EXPECT_EQ(windows_tcp_state_name(state), windows_names[state]) << state;
    }
}

// Lines as a little-endian kernel writes them: each 32-bit word of the address is printed as a number.
TEST(ProcNetTcp, FixtureLinesGiveNetstatRows) {
    // A big-endian kernel prints other digits for the same address, so these fixed lines would
    // give different addresses there.
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the fixture is written as a little-endian kernel prints it";
    }
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1 0 "
        "100 0 0 10 0\n"
        "   1: 0500000A:C1F0 02016134:01BB 01 00000000:00000000 00:00000000 00000000  1000        0 2 1 0 20 "
        "4 30 10 -1\n"
        "   2: 0500000A:C1F1 02016134:01BB 02 00000000:00000000 00:00000000 00000000  1000        0 3\n"
        "   3: 0500000A:C1F2 02016134:01BB 03 00000000:00000000 00:00000000 00000000  1000        0 4\n"
        "   4: 0500000A:C1F3 02016134:01BB 04 0\n"
        "   5: 0500000A:C1F4 02016134:01BB 05 0\n"
        "   6: 0500000A:C1F5 02016134:01BB 06 0\n"
        "   7: 0500000A:C1F6 02016134:01BB 07 0\n"
        "   8: 0500000A:C1F7 02016134:01BB 08 0\n"
        "   9: 0500000A:C1F8 02016134:01BB 09 0\n"
        "  10: 0500000A:C1F9 02016134:01BB 0B 0\n"
        "  11: 0500000A:C1FA 02016134:01BB 0C 0\n"
        "  12: 0500000A:C1FB 02016134 01 0\n"
        "  13: broken line\n";
    // Collecting the states in order checks two things at once: which lines were left out, and
    // that the others keep the order of the file.
    std::vector<std::string> states;
    for (const auto& row : parse_proc_net_tcp(tcp, false)) {
        EXPECT_EQ(row.protocol, "TCP");
        EXPECT_EQ(row.remote, "52.97.1.2:443");
        EXPECT_EQ(row.local.substr(0, 9), "10.0.0.5:");
        states.push_back(row.state);
    }
    EXPECT_EQ(states, (std::vector<std::string>{"ESTABLISHED", "SYN_SENT", "SYN_RECEIVED", "FIN_WAIT_1",
                                                "FIN_WAIT_2", "TIME_WAIT", "CLOSED", "CLOSE_WAIT", "LAST_ACK",
                                                "CLOSING", "SYN_RECEIVED"}));

    // Each of the four words of an IPv6 address is swapped by itself: B80D0120 becomes 20 01 0D
    // B8, and 01000000 becomes 00 00 00 01. The word FFFF0000 becomes 00 00 FF FF, the mark of a
    // mapped IPv4 address, so entry 2 is expected as plain 10.0.0.5. Entry 0 is a listener and
    // gives no row.
    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue\n"
        "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 0\n"
        "   1: B80D0120000000000000000001000000:C350 B80D0120000000000000000002000000:01BB 01 0\n"
        "   2: 0000000000000000FFFF00000500000A:C351 0000000000000000FFFF000002016134:0050 06 0\n"
        "   3: 00000000000000000000000001000000:C352 00000000000000000000000001000000:1F90 08 0\n";
    const std::vector<SocketConnection> expected = {
        {"TCP", "[2001:db8::1]:50000", "[2001:db8::2]:443", "ESTABLISHED"},
        {"TCP", "10.0.0.5:50001", "52.97.1.2:80", "TIME_WAIT"},
        {"TCP", "[::1]:50002", "[::1]:8080", "CLOSE_WAIT"},
    };
    // The flag tells the parser to expect the longer IPv6 addresses. The protocol is "TCP" for
    // both kinds, so it does not show which file a row came from.
    EXPECT_EQ(parse_proc_net_tcp(tcp6, true), expected);
}

::testing::AssertionResult has_row(const std::vector<SocketConnection>& rows,
                                   const SocketConnection& wanted) {
    if (std::find(rows.begin(), rows.end(), wanted) != rows.end()) {
        return ::testing::AssertionSuccess();
    }
    // The rows of the same ports, to show how they were written instead.
    auto failure = ::testing::AssertionFailure() << "no row " << wanted.local << " " << wanted.remote << " "
                                                 << wanted.state << "; near it:";
    // The last colon is the one to look for, since an IPv6 address has others before it. Keeping
    // it in the text stops port 80 from matching an endpoint that ends in :8080.
    const std::string port = wanted.local.substr(wanted.local.rfind(':'));
    for (const auto& row : rows) {
        if (row.local.ends_with(port) || row.remote.ends_with(port)) {
            failure << "\n  " << row.local << " " << row.remote << " " << row.state;
        }
    }
    return failure;
}

// Real connections over loopback are found with both ends, each way the system offers, and the listener
// is not among them.
TEST(SystemConnectionList, FindsRealLoopbackConnectionsWithBothEnds) {
    for (const bool ipv6 : {false, true}) {
        // Declared outside the try block so that the connections live until the end of this round,
        // while the lists below are read. Inside it they would be gone before the first query.
        std::optional<LoopbackConnections> open;
        try {
            open.emplace(LoopbackConnections::open(3, ipv6));
        } catch (const std::system_error& error) {
            if (ipv6) {
                continue;  // a machine without IPv6 loopback
            }
            FAIL() << error.what();
        }
        const std::string host = ipv6 ? "[::1]" : "127.0.0.1";
        // Each way of asking is tested by itself, so a fault in one cannot hide behind a good
        // answer from the other.
        for (const auto how : {ConnectionQuery::kernel, ConnectionQuery::proc_files}) {
            const auto rows = read_tcp_connections(how);
            if (!rows) {
                // Only the reading of the proc files may give no list at all; from the kernel
                // query that is a failure.
                EXPECT_EQ(how, ConnectionQuery::proc_files) << "the kernel query gave no list";
                continue;
            }
            // Both ends are on this machine, so one connection appears as two rows with local and
            // remote exchanged.
            for (const auto& pair : open->pairs()) {
                const std::string client = host + ":" + std::to_string(pair.client_port);
                const std::string server = host + ":" + std::to_string(pair.server_port);
                EXPECT_TRUE(has_row(*rows, {"TCP", client, server, "ESTABLISHED"})) << client << " " << ipv6;
                EXPECT_TRUE(has_row(*rows, {"TCP", server, client, "ESTABLISHED"})) << server << " " << ipv6;
            }
            // This covers every row on the machine, not just the connections opened here. A
            // listener or a state without a name must have been left out before the list is
            // returned.
            for (const auto& row : *rows) {
                EXPECT_FALSE(row.state.empty() || row.state == "LISTENING") << row.local;
            }
        }
        // The list as the rest of the program gets it. A missing list ends the test here, because
        // the next check reads its rows; one pair is enough, as both queries were gone through in
        // full above.
        const auto system_rows = system_connection_list().tcp_connections();
        ASSERT_TRUE(system_rows.has_value());
        const auto& pair = open->pairs().front();
        EXPECT_TRUE(has_row(*system_rows, {"TCP", host + ":" + std::to_string(pair.client_port),
                                           host + ":" + std::to_string(pair.server_port), "ESTABLISHED"}));
    }
}

}  // namespace
}  // namespace tarvenix::platform
