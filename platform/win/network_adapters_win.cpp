// Winsock's headers come before the IP helper's, which use their types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/connection_list.h"
#include "platform/network_adapters.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// A null pointer gives an empty string, since a std::wstring must not be built from one.
std::string utf8_of(const wchar_t* text) {
    return text != nullptr ? path_to_utf8(std::filesystem::path(std::wstring(text))) : std::string();
}

// The text of a socket address of either family; empty for another family.
std::string address_text(const SOCKET_ADDRESS& address) {
    if (address.lpSockaddr == nullptr) {
        return {};
    }
    // The length is checked as well as the family, so the copy below does not read past the end of
    // a short address.
    if (address.lpSockaddr->sa_family == AF_INET &&
        address.iSockaddrLength >= static_cast<INT>(sizeof(sockaddr_in))) {
        sockaddr_in v4;
        // Copying into a local structure avoids reading through a cast pointer whose alignment and
        // type are not assured. The address bytes stay in network order.
        std::memcpy(&v4, address.lpSockaddr, sizeof v4);
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &v4.sin_addr, 4);
        return ip_address_text(bytes);
    }
    if (address.lpSockaddr->sa_family == AF_INET6 &&
        address.iSockaddrLength >= static_cast<INT>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address.lpSockaddr, sizeof v6);
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &v6.sin6_addr, 16);
        // The scope id tells apart equal link-local addresses on different interfaces.
        return ip_address_text(bytes, v6.sin6_scope_id);
    }
    return {};
}

bool is_ipv4_text(const std::string& text) {
    // Works on text from address_text: IPv6 text contains a colon and dotted IPv4 text does not.
    // Empty text belongs to neither family.
    return !text.empty() && text.find(':') == std::string::npos;
}

// IPv4 entries first, each family in the system's order.
template <class Entry>
std::vector<std::string> addresses_of(const Entry* first) {
    // Serves unicast and gateway lists alike, as both kinds of entry have Next and Address.
    std::vector<std::string> v4;
    std::vector<std::string> v6;
    for (const Entry* entry = first; entry != nullptr; entry = entry->Next) {
        std::string text = address_text(entry->Address);
        if (text.empty()) {
            continue;
        }
        (is_ipv4_text(text) ? v4 : v6).push_back(std::move(text));
    }
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

AdapterState state_of(IF_OPER_STATUS status) {
    switch (status) {
        case IfOperStatusUp:
            return AdapterState::connected;
        case IfOperStatusDown:
        case IfOperStatusLowerLayerDown:
        case IfOperStatusNotPresent:
            return AdapterState::disconnected;
        // Testing, dormant and similar states are neither plainly up nor plainly down.
        default:
            return AdapterState::unknown;
    }
}

// The adapter list; the buffer grows while adapters appear between the size query and the read.
std::vector<unsigned char> adapter_buffer() {
    // Gateways are left out of the answer unless asked for.
    constexpr ULONG FLAGS = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;
    std::vector<unsigned char> buffer(16384);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // size goes in as the room there is and, on overflow, comes back as the room needed; the
        // 4096 bytes added below leave space for adapters that appear meanwhile. If 20000 are
        // needed, the next try has 24096.
        ULONG size = static_cast<ULONG>(buffer.size());
        const ULONG result = ::GetAdaptersAddresses(
            AF_UNSPEC, FLAGS, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == NO_ERROR) {
            // The entries are linked by pointers into this buffer. Returning the local vector
            // keeps its heap block, so the pointers stay good; in a copy of the bytes they would
            // still point into the old block.
            return buffer;
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            return {};
        }
        buffer.resize(static_cast<std::size_t>(size) + 4096);
    }
    return {};
}

class WindowsNetworkAdapters : public NetworkAdapterSource {
public:
    std::vector<NetworkAdapter> adapters() const override {
        // Must outlive the loop: the entries, their texts and their address lists lie inside it.
        const std::vector<unsigned char> buffer = adapter_buffer();
        std::vector<NetworkAdapter> adapters;
        // Stands for a failed query or one given up after eight tries; the caller then gets an
        // empty list.
        if (buffer.empty()) {
            return adapters;
        }
        for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry != nullptr;
             entry = entry->Next) {
            if (entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
                continue;
            }
            NetworkAdapter adapter;
            adapter.name = utf8_of(entry->FriendlyName);
            adapter.description = utf8_of(entry->Description);
            for (const std::string& address : addresses_of(entry->FirstUnicastAddress)) {
                (is_ipv4_text(address) ? adapter.ipv4 : adapter.ipv6).push_back(address);
            }
            adapter.gateways = addresses_of(entry->FirstGatewayAddress);
            // The DNS list keeps the order the resolver asks the servers in.
            for (auto* server = entry->FirstDnsServerAddress; server != nullptr; server = server->Next) {
                std::string text = address_text(server->Address);
                if (!text.empty()) {
                    adapter.dns_servers.push_back(std::move(text));
                }
            }
            adapter.state = state_of(entry->OperStatus);
            adapters.push_back(std::move(adapter));
        }
        return adapters;
    }
};

}  // namespace

const NetworkAdapterSource& system_network_adapters() {
    static const WindowsNetworkAdapters source;
    return source;
}

}  // namespace tarvenix::platform
