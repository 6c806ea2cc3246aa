// Winsock's headers come before the IP helper's, which use their types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/connection_list.h"

namespace tarvenix::platform {

namespace {

// Ports arrive in network order in the low 16 bits of a DWORD.
std::uint16_t port_of(DWORD value) {
    // Taking the bytes in memory order works whatever the host's byte order: port 443 lies there
    // as 01 BB, and 1 * 256 + 187 gives 443.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// One family's table; grows the buffer while the table grows between the size query and the read.
std::optional<std::vector<unsigned char>> tcp_table(ULONG family) {
    std::vector<unsigned char> buffer(16384);
    // The limit on attempts ends the loop even when the table keeps outgrowing the buffer; running
    // out counts as a failure.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD result =
            ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        if (result == NO_ERROR) {
            return buffer;
        }
        if (result != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        // The call has set size to what the table needed at that moment; the extra 4096 bytes
        // leave room for connections added before the next attempt.
        buffer.resize(static_cast<std::size_t>(size) + 4096);
    }
    return std::nullopt;
}

// Puts the IPv4 rows first and the IPv6 rows after them. Only a failure to read the IPv4 table
// makes the whole result empty.
std::optional<std::vector<SocketConnection>> read_tcp_tables() {
    std::vector<SocketConnection> rows;
    const auto v4 = tcp_table(AF_INET);
    if (!v4) {
        return std::nullopt;
    }
    // The buffer is the table itself, a row count followed by the rows, so v4 has to outlive
    // table4 and the row references.
    const auto* table4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4->data());
    for (DWORD i = 0; i < table4->dwNumEntries; ++i) {
        const auto& row = table4->table[i];
        const std::string_view state = windows_tcp_state_name(static_cast<int>(row.dwState));
        // A row whose state has no name is left out of the list.
        if (state.empty()) {
            continue;
        }
        std::uint8_t local[4];
        std::uint8_t remote[4];
        std::memcpy(local, &row.dwLocalAddr, 4);
        std::memcpy(remote, &row.dwRemoteAddr, 4);
        rows.push_back({"TCP", endpoint_text(local, port_of(row.dwLocalPort)),
                        endpoint_text(remote, port_of(row.dwRemotePort)), std::string(state)});
    }
    // A system without IPv6 has no IPv6 table; its IPv4 rows still stand.
    if (const auto v6 = tcp_table(AF_INET6)) {
        const auto* table6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6->data());
        for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
            const auto& row = table6->table[i];
            const std::string_view state = windows_tcp_state_name(static_cast<int>(row.dwState));
            if (state.empty()) {
                continue;
            }
            // The scope id goes along because the same link-local address can exist on several
            // interfaces.
            rows.push_back({"TCP",
                            endpoint_text(std::span<const std::uint8_t>(row.ucLocalAddr, 16),
                                          port_of(row.dwLocalPort), row.dwLocalScopeId),
                            endpoint_text(std::span<const std::uint8_t>(row.ucRemoteAddr, 16),
                                          port_of(row.dwRemotePort), row.dwRemoteScopeId),
                            std::string(state)});
        }
    }
    return rows;
}

class SystemConnectionList : public ConnectionList {
public:
    // Each call reads the tables afresh, so two calls can give different rows.
    std::optional<std::vector<SocketConnection>> tcp_connections() const override {
        return read_tcp_tables();
    }
};

}  // namespace

const ConnectionList& system_connection_list() {
    // Built on the first call and shared by all callers, who must not delete it.
    static const SystemConnectionList list;
    return list;
}

std::optional<std::vector<SocketConnection>> read_tcp_connections(ConnectionQuery how) {
    if (how == ConnectionQuery::kernel) {
        return read_tcp_tables();
    }
    return std::nullopt;  // Windows has no /proc files
}

}  // namespace tarvenix::platform
