/*
 * Reads IP addresses from text and decides which ones name another machine. parse_ipv4 and
 * parse_ipv6 turn text into numbers or reject it, and the public functions differ in what they
 * accept around the address. canonical_remote_host takes a bare or bracketed address and gives one
 * spelling for a usable remote, is_local_address also takes one with a port, and is_ip_address
 * takes nothing but the address. For the first two, an IPv4 address mapped into IPv6 is judged by
 * the IPv4 rules.
 */
#include "network/remote_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/connection_list.h"

namespace tarvenix::network {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t part = 0;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        while (end < text.size() && is_digit(text[end])) {
            ++end;
        }
        const std::size_t length = end - at;
        if (length == 0 || length > 3 || (length > 1 && text[at] == '0')) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = at; i < end; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        // part is tested before the write below, so a fifth group cannot go past the array.
        if (value > 255 || part >= 4) {
            return std::nullopt;
        }
        bytes[part++] = static_cast<std::uint8_t>(value);
        if (end == text.size()) {
            break;
        }
        if (text[end] != '.') {
            return std::nullopt;
        }
        at = end + 1;
    }
    if (part != 4) {
        return std::nullopt;
    }
    return bytes;
}

// Splits the text at "::" into head and tail, reads each side into groups and leaves the groups
// between them zero. In "2001:db8::1" the head gives groups 0 and 1 and the tail group 7.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    bool compressed = false;
    const std::size_t gap = text.find("::");
    std::string_view before = text;
    std::string_view after;
    if (gap != std::string_view::npos) {
        // Starting one past the gap catches ":::" as well as a second "::" further on.
        if (text.find("::", gap + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        compressed = true;
        before = text.substr(0, gap);
        after = text.substr(gap + 2);
    }
    // Groups of one side; the last group of the address may be a dotted IPv4 address.
    const auto parse_side = [](std::string_view side, std::vector<std::uint16_t>& groups,
                               bool may_end_in_ipv4) {
        // An empty side is valid next to "::"; an empty text as a whole fails the count of groups
        // below.
        if (side.empty()) {
            return true;
        }
        std::size_t at = 0;
        while (true) {
            const std::size_t colon = side.find(':', at);
            const std::string_view group =
                side.substr(at, colon == std::string_view::npos ? side.npos : colon - at);
            if (colon == std::string_view::npos && may_end_in_ipv4 &&
                group.find('.') != std::string_view::npos) {
                const auto v4 = parse_ipv4(group);
                if (!v4) {
                    return false;
                }
                groups.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
                groups.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
                return true;
            }
            if (group.empty() || group.size() > 4) {
                return false;
            }
            std::uint16_t value = 0;
            for (const char c : group) {
                const int digit = hex_value(c);
                if (digit < 0) {
                    return false;
                }
                value = static_cast<std::uint16_t>((value << 4) | digit);
            }
            groups.push_back(value);
            if (colon == std::string_view::npos) {
                return true;
            }
            at = colon + 1;
        }
    };
    // With "::" present the head is not the end of the address, so a dotted IPv4 address is
    // allowed in the tail only.
    if (!parse_side(before, head, !compressed) || !parse_side(after, tail, true)) {
        return std::nullopt;
    }
    const std::size_t given = head.size() + tail.size();
    // "::" must stand for at least one zero group, so at most 7 may be written out.
    if (compressed ? given > 7 : given != 8) {
        return std::nullopt;
    }
    std::array<std::uint16_t, 8> groups{};
    for (std::size_t i = 0; i < head.size(); ++i) {
        groups[i] = head[i];
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        groups[8 - tail.size() + i] = tail[i];
    }
    return groups;
}

std::string ipv4_text(const std::array<std::uint8_t, 4>& b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// This machine itself: unspecified (0.0.0.0) or loopback (127.0.0.0/8).
bool local_ipv4(const std::array<std::uint8_t, 4>& b) {
    const bool unspecified = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
    return unspecified || b[0] == 127;
}

std::optional<std::string> usable_ipv4(const std::array<std::uint8_t, 4>& b) {
    const bool multicast = b[0] >= 224 && b[0] <= 239;
    const bool broadcast = b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255;
    if (local_ipv4(b) || multicast || broadcast) {
        return std::nullopt;
    }
    return ipv4_text(b);
}

bool ipv4_mapped(const std::array<std::uint16_t, 8>& g) {
    return g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF;
}

std::array<std::uint8_t, 4> mapped_ipv4(const std::array<std::uint16_t, 8>& g) {
    return {static_cast<std::uint8_t>(g[6] >> 8), static_cast<std::uint8_t>(g[6] & 0xFF),
            static_cast<std::uint8_t>(g[7] >> 8), static_cast<std::uint8_t>(g[7] & 0xFF)};
}

// This machine itself: unspecified (::) or loopback (::1), or either IPv4 form mapped into IPv6.
bool local_ipv6(const std::array<std::uint16_t, 8>& g) {
    if (ipv4_mapped(g)) {
        return local_ipv4(mapped_ipv4(g));
    }
    for (std::size_t i = 0; i < 7; ++i) {
        if (g[i] != 0) {
            return false;
        }
    }
    return g[7] == 0 || g[7] == 1;
}

// An IPv6 zone ("%12", "%eth0") dropped.
std::string_view without_zone(std::string_view host) {
    const std::size_t percent = host.find('%');
    return percent == std::string_view::npos ? host : host.substr(0, percent);
}

}  // namespace

std::optional<std::string> canonical_remote_host(std::string_view text) {
    text = platform::trim_view(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.empty() || text.size() > 64) {
        return std::nullopt;
    }
    if (text.find(':') == std::string_view::npos) {
        const auto v4 = parse_ipv4(text);
        return v4 ? usable_ipv4(*v4) : std::nullopt;
    }
    // The zone is checked and then dropped, so fe80::1%12 and fe80::1%eth0 give the same text.
    const std::size_t percent = text.find('%');
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (zone.empty()) {
            return std::nullopt;
        }
        for (const char c : zone) {
            const bool allowed = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 c == '.' || c == '_' || c == '-';
            if (!allowed) {
                return std::nullopt;
            }
        }
        text = text.substr(0, percent);
    }
    const auto groups = parse_ipv6(text);
    if (!groups) {
        return std::nullopt;
    }
    const auto& g = *groups;
    if (ipv4_mapped(g)) {
        return usable_ipv4(mapped_ipv4(g));
    }
    const bool multicast = (g[0] >> 8) == 0xFF;
    if (local_ipv6(g) || multicast) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        // High byte first: 0x2001 becomes 0x20, 0x01.
        bytes[2 * i] = static_cast<std::uint8_t>(g[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(g[i] & 0xFF);
    }
    return platform::ip_address_text(bytes);
}

bool is_local_address(std::string_view address) {
    const std::string_view text = platform::trim_view(address);
    if (text.empty()) {
        return false;
    }
    std::string_view host = text;
    // In "[::1]:443" the host is what stands between the brackets; after them the text must end or
    // go on with a colon.
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return false;
        }
        host = text.substr(1, close - 1);
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        // Address and port; a text with more colons is a bare IPv6 address.
        host = text.substr(0, text.find(':'));
    }
    // A wildcard such as "*:*", with its port already cut off.
    if (host == "*") {
        return true;
    }
    if (host.find(':') == std::string_view::npos) {
        // A host name does not parse and so is not local, not even "localhost".
        const auto v4 = parse_ipv4(host);
        return v4 && local_ipv4(*v4);
    }
    const auto groups = parse_ipv6(without_zone(host));
    return groups && local_ipv6(*groups);
}

// No trimming, brackets, port or zone: "[::1]" and "fe80::1%12" give false, while local and
// multicast addresses give true.
bool is_ip_address(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        return parse_ipv4(text).has_value();
    }
    return parse_ipv6(text).has_value();
}

}  // namespace tarvenix::network
