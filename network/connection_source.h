#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "network/connection_table.h"
#include "platform/connection_list.h"
#include "platform/system_facilities.h"

namespace tarvenix::network {

inline constexpr int NETSTAT_TIMEOUT_S = 15;

// The machine's connection rows: the system's connection list (the rows "netstat -n" gives), or, when
// the system cannot give it, the rows of the "netstat -n" command itself. Empty when neither works.
std::vector<ConnectionRow> parse_netstat_connections();
std::vector<ConnectionRow> parse_netstat_connections(const platform::ConnectionList& list,
                                                     const platform::SystemFacilities& system);

// Runs "netstat" "-n" (no console window) within `limit` and gives its text decoded from the console's
// code page (the system's console_encoding: netstat writes the OEM code page, not UTF-8). Empty when it
// cannot start or runs out of time; the exit code is not examined.
std::string read_netstat_text(const platform::SystemFacilities& system,
                              std::chrono::seconds limit = std::chrono::seconds(NETSTAT_TIMEOUT_S));

std::vector<ConnectionRow> rows_from_connections(const std::vector<platform::SocketConnection>& connections);

}  // namespace tarvenix::network
