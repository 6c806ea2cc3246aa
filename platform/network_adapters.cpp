/*
 * Turns the text of the kernel's routing tables and of resolv.conf into default gateways and name
 * servers. The parsers share for_each_line and fields_of, and they skip a line that does not fit
 * instead of failing, so a damaged line costs only itself. Fields are views into the caller's
 * text; what goes into a result is copied into strings.
 */
#include "platform/network_adapters.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/connection_list.h"
#include "platform/hex_word.h"

namespace tarvenix::platform {

namespace {

constexpr unsigned ROUTE_UP = 0x1;
constexpr unsigned ROUTE_GATEWAY = 0x2;

// The white-space separated fields of one line.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) {
            return fields;
        }
        // The last field has no separator after it; min turns the "not found" value into the end
        // of the line.
        const std::size_t stop = std::min(line.find_first_of(" \t\r", at), line.size());
        fields.push_back(line.substr(at, stop - at));
        at = stop;
    }
}

template <class Each>
void for_each_line(std::string_view text, Each each) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        each(text.substr(start, end - start));
        // Steps over the line break, so text ending in one yields no extra empty line, while an
        // empty line in the middle is still passed on.
        start = end + 1;
    }
}

// Takes exactly 32 digits without separators, two to a byte with the high half first: "fe" gives
// 15 * 16 + 14 = 254.
std::optional<std::array<std::uint8_t, 16>> hex_bytes16(std::string_view text) {
    if (text.size() != 32) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return bytes;
}

// Both bits are required: flags of 3 pass, while 1, a route that is up but has no gateway, does
// not.
bool is_default_gateway_route(std::uint32_t flags) {
    return (flags & ROUTE_UP) != 0 && (flags & ROUTE_GATEWAY) != 0;
}

}  // namespace

std::vector<DefaultRoute> parse_ipv4_routes(std::string_view text) {
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask ..."
    std::vector<DefaultRoute> routes;
    for_each_line(text, [&](std::string_view line) {
        const auto fields = fields_of(line);
        if (fields.size() < 8) {
            return;
        }
        const auto destination = parse_hex_word(fields[1]);
        const auto gateway = parse_hex_word(fields[2]);
        const auto flags = parse_hex_word(fields[3]);
        const auto mask = parse_hex_word(fields[7]);
        // Destination and mask both zero make a route that matches every address. The tests for
        // missing values come first, so nothing empty is dereferenced.
        if (!destination || !gateway || !flags || !mask || *destination != 0 || *mask != 0 || *gateway == 0 ||
            !is_default_gateway_route(*flags)) {
            return;  // the header, another route, or a broken line
        }
        // The kernel prints the network-order address as a number of this machine.
        std::array<std::uint8_t, 4> bytes{};
        // Copying the memory restores network order whatever the machine's byte order. On a
        // little-endian one "0100000A" parses to 0x0100000A, which lies in memory as 0A 00 00 01.
        std::memcpy(bytes.data(), &*gateway, 4);
        routes.push_back({std::string(fields[0]), ip_address_text(bytes)});
    });
    return routes;
}

std::vector<DefaultRoute> parse_ipv6_routes(std::string_view text, const ScopeOfInterface& scope_of) {
    // "destination prefix source prefix next-hop metric refcount use flags interface_name"
    std::vector<DefaultRoute> routes;
    for_each_line(text, [&](std::string_view line) {
        const auto fields = fields_of(line);
        if (fields.size() < 10) {
            return;
        }
        const auto prefix = parse_hex_word(fields[1]);
        const auto next_hop = hex_bytes16(fields[4]);
        const auto flags = parse_hex_word(fields[8]);
        // A prefix length of zero marks the default route here, in place of the IPv4 mask. The
        // source columns are not examined.
        if (!prefix || !next_hop || !flags || *prefix != 0 || !is_default_gateway_route(*flags)) {
            return;
        }
        // An all-zero next hop names no router, like the zero gateway in the IPv4 table.
        if (*next_hop == std::array<std::uint8_t, 16>{}) {
            return;
        }
        const std::string interface_name(fields[9]);
        // An empty scope_of is allowed and gives scope 0.
        const std::uint32_t scope = scope_of ? scope_of(interface_name) : 0;
        routes.push_back({interface_name, ip_address_text(*next_hop, scope)});
    });
    return routes;
}

std::vector<std::string> parse_resolv_conf(std::string_view text) {
    std::vector<std::string> servers;
    for_each_line(text, [&](std::string_view line) {
        // Cut before splitting, so a "nameserver" whose address is commented out has one field
        // left and is skipped.
        const std::size_t comment = line.find_first_of("#;");
        if (comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        const auto fields = fields_of(line);
        // Servers keep the order of the file, duplicates included; the address text is not
        // checked, and further fields are ignored.
        if (fields.size() >= 2 && fields[0] == "nameserver") {
            servers.emplace_back(fields[1]);
        }
    });
    return servers;
}

}  // namespace tarvenix::platform
