#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network_adapters.h"
#include "platform/system_facilities.h"

namespace tarvenix::network {

// One adapter of the network overview; every field is text, with its empty value as the default.
struct NetworkAdapterRecord {
    std::string name = "Unknown adapter";  // connection name, else adapter name, else description
    std::string ipv4 = "-";                // IPv4 addresses joined by ", "
    std::string gateway = "-";             // IPv4 default gateways joined by ", "
    std::string dns = "-";                 // IPv4 DNS servers joined by ", "
    std::string status = "Unknown";        // "Connected", "Media disconnected", "Status {n}" or "Unknown"

    // False when IPv4, gateway and DNS are all "-": such an adapter is never listed.
    bool has_address() const;
    bool operator==(const NetworkAdapterRecord&) const = default;
};

struct NetworkOverview {
    std::string host;
    std::vector<NetworkAdapterRecord> adapters;
};

// Time limits of the overview's two queries, in seconds.
inline constexpr int NETWORK_OVERVIEW_QUERY_TIMEOUT_S = 15;
inline constexpr int IPCONFIG_TIMEOUT_S = 15;

// The scripting-shell query of the IP-enabled adapters. It prints them as compressed JSON: one object
// for one adapter, an array for more, nothing for none.
inline constexpr std::string_view NETWORK_OVERVIEW_SCRIPT = R"PS(
$configs = Get-CimInstance Win32_NetworkAdapterConfiguration | Where-Object { $_.IPEnabled }
$rows = foreach ($cfg in $configs) {
    $adapter = Get-CimInstance Win32_NetworkAdapter | Where-Object { $_.Index -eq $cfg.Index } | Select-Object -First 1
    $name = if ($adapter -and $adapter.NetConnectionID) { $adapter.NetConnectionID } elseif ($adapter -and $adapter.Name) { $adapter.Name } else { $cfg.Description }
    $status = if ($adapter -and $adapter.NetConnectionStatus -eq 2) { "Connected" } elseif ($adapter -and $adapter.NetConnectionStatus -eq 7) { "Media disconnected" } elseif ($adapter -and $adapter.NetConnectionStatus) { "Status " + $adapter.NetConnectionStatus } else { "Unknown" }
    $ipv4 = @($cfg.IPAddress | Where-Object { $_ -match '^\d+\.\d+\.\d+\.\d+$' })
    $gateway = @($cfg.DefaultIPGateway | Where-Object { $_ -match '^\d+\.\d+\.\d+\.\d+$' })
    $dns = @($cfg.DNSServerSearchOrder | Where-Object { $_ -match '^\d+\.\d+\.\d+\.\d+$' })
    [pscustomobject]@{
        name = $name
        ipv4 = ($ipv4 -join ', ')
        gateway = ($gateway -join ', ')
        dns = ($dns -join ', ')
        status = $status
    }
}
$rows | ConvertTo-Json -Depth 4 -Compress
)PS";

struct OverviewLimits {
    std::chrono::seconds query{NETWORK_OVERVIEW_QUERY_TIMEOUT_S};
    std::chrono::seconds ipconfig{IPCONFIG_TIMEOUT_S};
};

// The host name and the adapters that hold an address. First the scripting-shell query; when it gives
// nothing usable (cannot start, time limit, error exit, blank or unreadable output, no adapter with an
// address), "ipconfig /all" read in the console encoding of `system`; when ipconfig cannot be started
// at all (a machine without the Windows tools), the adapters of `adapters`. Never fails: at worst the
// list is empty.
NetworkOverview network_overview(
    const platform::SystemFacilities& system = platform::system_facilities(),
    const platform::NetworkAdapterSource& adapters = platform::system_network_adapters(),
    const OverviewLimits& limits = {});

// The same with the host name and the console encoding already read, as a job off the GUI thread runs
// it: it asks no facility but the adapter list.
NetworkOverview network_overview(std::string host, const std::string& encoding,
                                 const platform::NetworkAdapterSource& adapters,
                                 const OverviewLimits& limits);

// The records of the query's JSON output (an object counts as a list of one): empty or missing members
// take their empty values, "Status 0" reads "Unknown", records without an address are dropped. Throws
// systools::PowerShellError for text that is not JSON.
std::vector<NetworkAdapterRecord> records_from_overview_json(std::string_view json);

// The records of "ipconfig /all" output (already decoded): one per section, a section running from its
// header line (a line that does not begin with white space; the name is the line without its trailing
// ":") to the next header. In a section, a line containing "IPv4" gives the IPv4 text, "Gateway" or
// "Puerta de enlace" the gateway, "DNS Servers" or "Servidores DNS" the DNS text, each the value after the
// label's " : " with any marker such as "(Preferred)" kept. A gateway or DNS value that is an IPv6
// address gives way to the first IPv4 address on the value's following lines. Status "Connected" with
// an IPv4 text, else "Unknown". Records without an address are dropped.
std::vector<NetworkAdapterRecord> parse_ipconfig_all(std::string_view text);

// The records of the platform's adapter list: IPv4 addresses, IPv4 gateways and IPv4 DNS servers joined
// by ", ", status from the adapter's state. Records without an address are dropped.
std::vector<NetworkAdapterRecord> records_from_adapters(
    const std::vector<platform::NetworkAdapter>& adapters);

// The IPv4 text of the first adapter that has one (not "-"), else "-": the "Primary IPv4" card.
std::string primary_ipv4(const std::vector<NetworkAdapterRecord>& adapters);

// True for four dot-separated groups of decimal digits, the shape the query keeps.
bool is_ipv4_shape(std::string_view text);

}  // namespace tarvenix::network
