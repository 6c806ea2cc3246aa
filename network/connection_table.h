#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvenix::network {

// One socket line, its four texts kept exactly as the connection list gave them.
struct ConnectionRow {
    std::string protocol;  // "TCP" or "UDP"
    std::string local;
    std::string remote;  // IPv6 in brackets before ":port"; UDP rows usually "*:*"
    std::string state;   // as printed; every UDP row is "LISTENING"

    bool operator==(const ConnectionRow&) const = default;
};

// Public DNS resolvers whose concentrated traffic is normal.
inline constexpr std::array<std::string_view, 6> KNOWN_BENIGN_REMOTE_HOSTS = {
    "1.0.0.1", "1.1.1.1", "8.8.4.4", "8.8.8.8", "9.9.9.9", "149.112.112.112"};
// DNS and web ports, compared as text.
inline constexpr std::array<std::string_view, 3> STANDARD_SERVICE_PORTS = {"53", "80", "443"};
// Host texts that never count as a remote peer: wildcard, unspecified and loopback forms as netstat prints
// them most often. is_local_address (remote_host.h) decides, and covers every other spelling of them too
// ("[::1]", "127.5.6.7", "::ffff:127.0.0.1", "0:0:0:0:0:0:0:1").
inline constexpr std::array<std::string_view, 5> IGNORED_REMOTE_HOSTS = {"*", "::1", "[::]", "0.0.0.0",
                                                                         "127.0.0.1"};
// States that count as connection activity.
inline constexpr std::array<std::string_view, 3> TRACKED_CONNECTION_STATES = {"SYN_SENT", "TIME_WAIT",
                                                                              "ESTABLISHED"};

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& members) {
    for (const auto member : members) {
        if (member == text) {
            return true;
        }
    }
    return false;
}

// Rows of "netstat -n" text: lines trimmed, "TCP" lines with four or more fields, "UDP" lines with three
// or more (state "LISTENING"); every other line skipped. Rows keep the order of the text.
std::vector<ConnectionRow> parse_netstat_output(std::string_view text);

std::string extract_remote_host(std::string_view value);
std::string extract_remote_port(std::string_view value);
// True when the trimmed host is not empty and not local (is_local_address).
bool is_public_remote_host(std::string_view host);

// Display order: stable by (state weight, upper-cased protocol, remote text); the weights are SYN_SENT 0,
// ESTABLISHED 1, LISTENING 2, TIME_WAIT 3, any other state 4.
std::vector<ConnectionRow> rank_live_network_rows(const std::vector<ConnectionRow>& rows);

// The busiest remote hosts (remote text up to its last ":", brackets kept) over rows in a tracked state
// whose remote is not local (is_local_address), by count descending then host ascending, at most `limit`.
std::vector<std::pair<std::string, int>> top_live_network_peers(const std::vector<ConnectionRow>& rows,
                                                                std::size_t limit = 8);

}  // namespace tarvenix::network
