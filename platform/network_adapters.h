#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::platform {

enum class AdapterState {
    connected,     // up and its link has a carrier
    disconnected,  // up, but no carrier (cable out, radio not associated)
    unknown,       // down, or the system does not say
};

// One network adapter of this machine. Addresses are texts as the connection list writes them: IPv4
// dotted, IPv6 lower-case and shortened, "%scope" after a link-local IPv6 address.
struct NetworkAdapter {
    std::string name;         // Windows: the connection name ("Ethernet"); Linux: the interface ("eth0")
    std::string description;  // Windows: the adapter's description; empty elsewhere
    std::vector<std::string> ipv4;
    std::vector<std::string> ipv6;
    std::vector<std::string> gateways;     // default gateways, IPv4 before IPv6
    std::vector<std::string> dns_servers;  // in the order the system asks them
    AdapterState state = AdapterState::unknown;

    bool operator==(const NetworkAdapter&) const = default;
};

// The machine's network adapters. Code under test is handed another source when it needs other adapters.
class NetworkAdapterSource {
public:
    virtual ~NetworkAdapterSource() = default;
    // Every adapter but loopback ones, in the system's order; adapters without addresses included. Empty
    // when the system cannot give the list.
    virtual std::vector<NetworkAdapter> adapters() const = 0;
};

// The real system. Windows: GetAdaptersAddresses (gateways and DNS servers per adapter). Linux:
// getifaddrs for names, addresses and state; default gateways from /proc/net/route and
// /proc/net/ipv6_route; the DNS servers of /etc/resolv.conf, which are the machine's, given to every
// adapter that holds a default gateway (to every connected adapter with an address when none does).
const NetworkAdapterSource& system_network_adapters();

// --- Pieces shared by the implementations (pure; tested on every platform) ---

struct DefaultRoute {
    std::string interface_name;
    std::string gateway;

    bool operator==(const DefaultRoute&) const = default;
};

// The interface index that writes "%scope" after a link-local gateway; 0 writes none.
using ScopeOfInterface = std::function<std::uint32_t(const std::string& interface_name)>;

// Default routes through a gateway (destination and mask 0, flags up and gateway) of /proc/net/route text,
// whose addresses are hexadecimal 32-bit words in this machine's byte order. Other lines are left out.
std::vector<DefaultRoute> parse_ipv4_routes(std::string_view text);
// Default routes through a gateway (prefix length 0, next hop not zero, flags up and gateway) of
// /proc/net/ipv6_route text, whose addresses are 32 hexadecimal digits in network order.
std::vector<DefaultRoute> parse_ipv6_routes(std::string_view text, const ScopeOfInterface& scope_of = {});
// The servers of the "nameserver" lines of resolv.conf text, in order; comments ("#", ";") ignored.
std::vector<std::string> parse_resolv_conf(std::string_view text);

}  // namespace tarvenix::platform
