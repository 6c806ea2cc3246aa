/*
 * Gives the machine's connections as rows, asking the connection list first and running netstat
 * only when that list gives no result. Both paths end in the same row type.
 */
#include "network/connection_source.h"

#include "platform/process.h"

namespace tarvenix::network {

std::vector<ConnectionRow> rows_from_connections(const std::vector<platform::SocketConnection>& connections) {
    std::vector<ConnectionRow> rows;
    rows.reserve(connections.size());
    for (const auto& c : connections) {
        rows.push_back({c.protocol, c.local, c.remote, c.state});
    }
    return rows;
}

std::string read_netstat_text(const platform::SystemFacilities& system, std::chrono::seconds limit) {
    const auto run = platform::run_with_time_limit({"netstat", "-n"}, limit, std::nullopt,
                                                   system.console_encoding(), platform::ErrorStream::apart);
    // An unfinished run yields empty text, which parse_netstat_output turns into no rows.
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        return {};
    }
    return run.output;
}

std::vector<ConnectionRow> parse_netstat_connections(const platform::ConnectionList& list,
                                                     const platform::SystemFacilities& system) {
    // This tests whether the list was obtained, not whether it has entries: an empty list is a
    // valid answer and does not start netstat.
    if (const auto connections = list.tcp_connections()) {
        return rows_from_connections(*connections);
    }
    return parse_netstat_output(read_netstat_text(system));
}

std::vector<ConnectionRow> parse_netstat_connections() {
    return parse_netstat_connections(platform::system_connection_list(), platform::system_facilities());
}

}  // namespace tarvenix::network
