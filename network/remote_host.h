#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::network {

// The one unicast IPv4 or IPv6 address a text names, written canonically, or nothing. The text is
// trimmed; square brackets around it and an IPv6 zone ("%12") are dropped; the address is parsed strictly
// (IPv4 as four decimal parts without leading zeros; IPv6 with at most one "::" and an optional dotted
// IPv4 tail). IPv6 is written lower-case with the longest run of two or more zero groups shortened to
// "::"; an IPv4-mapped address (::ffff:a.b.c.d) is written as the IPv4 address, as the connection list
// shows it. Refused: keywords, ranges, prefixes, lists, names, ports, and the unspecified, loopback,
// multicast and broadcast addresses.
std::optional<std::string> canonical_remote_host(std::string_view text);

// True when an address text as the connection list writes it, with or without its port, names this
// machine itself rather than a peer: the wildcard ("*", "*:*"), an unspecified address ("0.0.0.0",
// "[::]:0") or a loopback address (all of 127.0.0.0/8, "::1" in any spelling, bracketed or not, and both
// mapped into IPv6 as "::ffff:127.0.0.1"). An IPv6 address with a port is bracketed ("[::1]:443"); one
// without brackets is taken whole. Anything else, names and unparsable texts included, is not local.
bool is_local_address(std::string_view address);

// True when the text is exactly one IPv4 or IPv6 address of any kind (loopback and the rest included),
// parsed as strictly as above, without brackets, zone or surrounding white space.
bool is_ip_address(std::string_view text);

}  // namespace tarvenix::network
