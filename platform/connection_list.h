#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::platform {

// One TCP connection, its texts as "netstat -n" writes them on Windows: "TCP"; addresses "a.b.c.d:port"
// or "[v6]:port" (lower-case, longest zero run shortened, "%scope" after a link-local address, IPv4-mapped
// addresses as IPv4); the state by its Windows name ("ESTABLISHED", "SYN_RECEIVED", "FIN_WAIT_1", ...).
struct SocketConnection {
    std::string protocol;
    std::string local;
    std::string remote;
    std::string state;

    bool operator==(const SocketConnection&) const = default;
};

// The machine's TCP connections in every state but listening (the rows of "netstat -n"; no UDP). Code
// under test is handed another list when it needs other rows.
class ConnectionList {
public:
    virtual ~ConnectionList() = default;
    // Nothing when the system cannot give the list, so the caller can try another way.
    virtual std::optional<std::vector<SocketConnection>> tcp_connections() const = 0;
};

// The real system: Linux asks the kernel through sock_diag netlink (what "ss" uses) and falls back to
// /proc/net/tcp and tcp6; Windows asks GetExtendedTcpTable for IPv4 and IPv6.
const ConnectionList& system_connection_list();

enum class ConnectionQuery {
    kernel,      // sock_diag netlink on Linux, GetExtendedTcpTable on Windows
    proc_files,  // /proc/net/tcp and /proc/net/tcp6 (Linux; nothing elsewhere)
};
// One way of the system list alone, for tests and the benchmark.
std::optional<std::vector<SocketConnection>> read_tcp_connections(ConnectionQuery how);

// --- Pieces shared by the implementations (pure; tested on every platform) ---

// An address of 4 or 16 bytes in network order as netstat writes it (without brackets); an IPv4-mapped
// IPv6 address as its IPv4 form; a non-zero scope of a link-local address (fe80::/10) as "%scope".
std::string ip_address_text(std::span<const std::uint8_t> bytes, std::uint32_t scope = 0);
// "a.b.c.d:port" or "[v6]:port".
std::string endpoint_text(std::span<const std::uint8_t> bytes, std::uint16_t port, std::uint32_t scope = 0);
// The Windows name of a Linux TCP state number (1 ESTABLISHED .. 12 NEW_SYN_RECV); empty for LISTEN (10)
// and unknown numbers.
std::string_view linux_tcp_state_name(int state);
// The Windows name of a MIB_TCP_STATE number (1 CLOSED .. 12 DELETE_TCB); empty for LISTEN (2) and
// unknown numbers.
std::string_view windows_tcp_state_name(int state);
// The connections of /proc/net/tcp (ipv6 false) or /proc/net/tcp6 text: addresses are hexadecimal 32-bit
// words in this machine's byte order, ports and states hexadecimal; listening sockets and lines that do
// not parse are left out.
std::vector<SocketConnection> parse_proc_net_tcp(std::string_view text, bool ipv6);

}  // namespace tarvenix::platform
