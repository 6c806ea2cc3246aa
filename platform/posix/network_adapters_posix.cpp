/*
 * Lists the network interfaces with their state, addresses, gateways and DNS servers. The work
 * runs in a fixed order on one vector: getifaddrs supplies the adapters and addresses, the routing
 * tables under /proc add gateways by interface name, and the servers from resolv.conf are then
 * given to adapters chosen by those gateways. Loopback interfaces are left out at the start, so
 * later steps cannot bring them back.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/connection_list.h"
#include "platform/network_adapters.h"

namespace tarvenix::platform {

namespace {

// A file that cannot be opened gives an empty text rather than an error, so a system without one
// of the tables still gets a list.
std::string read_text_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Keeps the order of first appearance; the linear search suits the handful of values an adapter
// has.
void add_once(std::vector<std::string>& list, const std::string& value) {
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

// An interface that is switched off is unknown, whereas one that is up but not running, such as a
// port without a cable, is disconnected.
AdapterState state_of(unsigned flags) {
    if ((flags & IFF_UP) == 0) {
        return AdapterState::unknown;
    }
    return (flags & IFF_RUNNING) != 0 ? AdapterState::connected : AdapterState::disconnected;
}

class PosixNetworkAdapters : public NetworkAdapterSource {
public:
    std::vector<NetworkAdapter> adapters() const override {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) {
            return {};
        }
        // Frees the list on every way out, including an exception from the vectors filled below.
        const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
        std::vector<NetworkAdapter> adapters;
        // One entry per interface and address family; the interface's first entry fixes its place.
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
                continue;
            }
            const std::string name = entry->ifa_name;
            // An interface with one IPv4 and two IPv6 addresses appears at least three times in
            // the list but must become one adapter, so it is looked up by name.
            auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                        [&](const NetworkAdapter& each) { return each.name == name; });
            if (adapter == adapters.end()) {
                adapters.push_back({});
                adapter = std::prev(adapters.end());
                adapter->name = name;
                adapter->state = state_of(entry->ifa_flags);
            }
            const sockaddr* address = entry->ifa_addr;
            // The adapter has been added by now, so an interface without an address is still
            // listed.
            if (address == nullptr) {
                continue;
            }
            if (address->sa_family == AF_INET) {
                sockaddr_in v4;
                std::memcpy(&v4, address, sizeof v4);
                std::array<std::uint8_t, 4> bytes{};
                std::memcpy(bytes.data(), &v4.sin_addr, 4);
                add_once(adapter->ipv4, ip_address_text(bytes));
            } else if (address->sa_family == AF_INET6) {
                sockaddr_in6 v6;
                std::memcpy(&v6, address, sizeof v6);
                std::array<std::uint8_t, 16> bytes{};
                std::memcpy(bytes.data(), &v6.sin6_addr, 16);
                // The scope goes along because a link-local address is ambiguous without its
                // interface.
                add_once(adapter->ipv6, ip_address_text(bytes, v6.sin6_scope_id));
            }
        }

        // if_nametoindex returns 0 for a name it does not know.
        const auto scope_of = [](const std::string& interface_name) -> std::uint32_t {
            return ::if_nametoindex(interface_name.c_str());
        };
        std::vector<DefaultRoute> routes = parse_ipv4_routes(read_text_file("/proc/net/route"));
        const std::vector<DefaultRoute> v6_routes =
            parse_ipv6_routes(read_text_file("/proc/net/ipv6_route"), scope_of);
        routes.insert(routes.end(), v6_routes.begin(), v6_routes.end());
        for (const DefaultRoute& route : routes) {
            for (NetworkAdapter& adapter : adapters) {
                // A route over an interface that is not in the list matches nothing and is
                // dropped.
                if (adapter.name == route.interface_name) {
                    add_once(adapter.gateways, route.gateway);
                }
            }
        }

        // resolv.conf names the machine's resolvers, not an interface's: they are reached through the
        // adapters with a default route, or, on a network without one, through any connected adapter.
        const std::vector<std::string> servers = parse_resolv_conf(read_text_file("/etc/resolv.conf"));
        // Has to come after the routes are merged, since it decides which rule applies to all
        // adapters.
        const bool any_gateway =
            std::any_of(adapters.begin(), adapters.end(),
                        [](const NetworkAdapter& each) { return !each.gateways.empty(); });
        for (NetworkAdapter& adapter : adapters) {
            // If eth0 has a gateway and a connected bridge has none, only eth0 gets the servers;
            // with no gateway anywhere, both get them, provided each has an address.
            const bool reaches = any_gateway ? !adapter.gateways.empty()
                                             : adapter.state == AdapterState::connected &&
                                                   (!adapter.ipv4.empty() || !adapter.ipv6.empty());
            if (reaches) {
                for (const std::string& server : servers) {
                    add_once(adapter.dns_servers, server);
                }
            }
        }
        return adapters;
    }
};

}  // namespace

const NetworkAdapterSource& system_network_adapters() {
    // Created on the first call, which C++ makes thread-safe, and kept until the program exits, so
    // callers may hold the reference.
    static const PosixNetworkAdapters source;
    return source;
}

}  // namespace tarvenix::platform
