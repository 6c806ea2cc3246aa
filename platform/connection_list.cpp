/*
 * Turns raw TCP connection data into the text form netstat uses. The /proc parser splits the text
 * into lines and fields, maps the state number to a name, and passes both endpoint fields through
 * a hex decoder to the shared address formatter. That formatter works on bytes in network order
 * and chooses between IPv4, mapped IPv4 and IPv6. A missing value or an empty state name tells the
 * parser to drop the row.
 */
#include "platform/connection_list.h"

#include <array>
#include <cstring>

#include "platform/hex_word.h"

namespace tarvenix::platform {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Collects digits from the lowest up and writes them out in reverse: 443 is stored as 3, 4, 4. Ten
// places are enough for a 32-bit value (4294967295), and the do-while makes 0 come out as "0".
void append_decimal(std::string& out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        out += digits[--count];
    }
}

void append_ipv4(std::string& out, const std::uint8_t* b) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            out += '.';
        }
        append_decimal(out, b[i]);
    }
}

// Writes a 16-bit group without leading zeros: 0x0db8 gives "db8". The test for shift 0 keeps the
// last digit, so a zero group is "0" and not empty.
void append_group(std::string& out, unsigned value) {
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (value >> shift) & 15;
        if (digit != 0 || started || shift == 0) {
            out += HEX_DIGITS[digit];
            started = true;
        }
    }
}

// Reads 12 bytes without a length check, so callers must first make sure that the address has 16.
bool is_ipv4_mapped(const std::uint8_t* b) {
    static constexpr std::uint8_t PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(b, PREFIX, sizeof PREFIX) == 0;
}

// For the groups 2001, db8, 0, 0, 1, 0, 0, 1 both zero runs have length 2. The first one is kept,
// giving "2001:db8::1:0:0:1".
void append_ipv6(std::string& out, const std::uint8_t* b) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) {
        groups[i] = (static_cast<unsigned>(b[2 * i]) << 8) | b[2 * i + 1];
    }
    // The longest run of two or more zero groups, the first of equal runs, becomes "::".
    int best_start = -1;
    // Starting at 1 means a single zero group can never win, so it is written as "0".
    int best_length = 1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) {
            ++j;
        }
        // Strictly greater, so a later run of equal length does not replace the first.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    bool need_colon = false;
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            out += "::";
            // Skips the rest of the run; the loop's own ++i takes the last step. A run of two
            // starting at group 2 continues at group 4.
            i += best_length - 1;
            // The "::" already separates the next group, so no further colon may follow it.
            need_colon = false;
            continue;
        }
        if (need_colon) {
            out += ':';
        }
        append_group(out, groups[i]);
        need_colon = true;
    }
}

// "HHHHHHHH:PPPP" (or 32 digits for IPv6) into an endpoint text.
std::optional<std::string> proc_endpoint(std::string_view field, bool ipv6) {
    const std::size_t colon = field.find(':');
    const std::size_t words = ipv6 ? 4 : 1;
    // The first colon must stand right after the address digits, with four port digits behind it.
    // This also rejects a field without a colon, and an IPv6 field read as IPv4 or the reverse.
    if (colon != words * 8 || field.size() != colon + 5) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t w = 0; w < words; ++w) {
        const auto word = parse_hex_word(field.substr(w * 8, 8));
        if (!word) {
            return std::nullopt;
        }
        // The kernel prints each 32-bit word of the network-order address as a number of this machine.
        std::memcpy(bytes.data() + w * 4, &*word, 4);
    }
    const auto port = parse_hex_word(field.substr(colon + 1));
    if (!port) {
        return std::nullopt;
    }
    return endpoint_text(std::span<const std::uint8_t>(bytes.data(), words * 4),
                         static_cast<std::uint16_t>(*port));
}

}  // namespace

// Any length other than 4 or 16 bytes gives an empty string. The mapped form is tested before
// plain IPv6, as both have 16 bytes.
std::string ip_address_text(std::span<const std::uint8_t> bytes, std::uint32_t scope) {
    std::string out;
    if (bytes.size() == 4) {
        append_ipv4(out, bytes.data());
    } else if (bytes.size() == 16 && is_ipv4_mapped(bytes.data())) {
        append_ipv4(out, bytes.data() + 12);
    } else if (bytes.size() == 16) {
        append_ipv6(out, bytes.data());
        // Only a link-local address needs its interface to mean anything (Windows reports a zone for
        // loopback too, which netstat does not write).
        const bool link_local = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
        if (scope != 0 && link_local) {
            out += '%';
            append_decimal(out, scope);
        }
    }
    return out;
}

std::string endpoint_text(std::span<const std::uint8_t> bytes, std::uint16_t port, std::uint32_t scope) {
    std::string out;
    // The longest form without a scope is 47 characters: 39 for the address, 2 brackets, a colon
    // and 5 port digits.
    out.reserve(48);
    // A mapped address is written as IPv4 and so gets no brackets. The size test comes first
    // because is_ipv4_mapped() reads 12 bytes.
    const bool bracketed = bytes.size() == 16 && !is_ipv4_mapped(bytes.data());
    if (bracketed) {
        out += '[';
    }
    out += ip_address_text(bytes, scope);
    if (bracketed) {
        out += ']';
    }
    out += ':';
    append_decimal(out, port);
    return out;
}

std::string_view linux_tcp_state_name(int state) {
    switch (state) {
        case 1:
            return "ESTABLISHED";
        case 2:
            return "SYN_SENT";
        case 3:
            return "SYN_RECEIVED";
        case 4:
            return "FIN_WAIT_1";
        case 5:
            return "FIN_WAIT_2";
        case 6:
            return "TIME_WAIT";
        case 7:
            return "CLOSED";
        case 8:
            return "CLOSE_WAIT";
        case 9:
            return "LAST_ACK";
        case 11:
            return "CLOSING";
        case 12:
            return "SYN_RECEIVED";  // a request socket: the handshake's answer is out
        default:
            return {};
    }
}

// These numbers differ from the Linux ones and must not be mixed: 5 is ESTABLISHED here but
// FIN_WAIT_2 there.
std::string_view windows_tcp_state_name(int state) {
    switch (state) {
        case 1:
            return "CLOSED";
        case 3:
            return "SYN_SENT";
        case 4:
            return "SYN_RECEIVED";
        case 5:
            return "ESTABLISHED";
        case 6:
            return "FIN_WAIT_1";
        case 7:
            return "FIN_WAIT_2";
        case 8:
            return "CLOSE_WAIT";
        case 9:
            return "CLOSING";
        case 10:
            return "LAST_ACK";
        case 11:
            return "TIME_WAIT";
        case 12:
            return "DELETE_TCB";
        default:
            return {};
    }
}

std::vector<SocketConnection> parse_proc_net_tcp(std::string_view text, bool ipv6) {
    std::vector<SocketConnection> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // For a last line without a line feed this goes one past the end, which ends the loop.
        start = end + 1;
        // "  sl  local_address rem_address   st ...": fields 1, 2 and 3 after the slot number.
        std::string_view fields[4];
        std::size_t count = 0;
        std::size_t at = 0;
        while (count < 4) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string_view::npos) {
                break;
            }
            // The minimum turns "not found" into the end of the line, so a field that closes the
            // line is still taken.
            const std::size_t stop = std::min(line.find(' ', at), line.size());
            fields[count++] = line.substr(at, stop - at);
            at = stop;
        }
        if (count < 4 || fields[0].empty() || fields[0].back() != ':') {
            continue;  // the header or a broken line
        }
        const auto state = parse_hex_word(fields[3]);
        if (!state || fields[3].size() != 2) {
            continue;
        }
        const std::string_view name = linux_tcp_state_name(static_cast<int>(*state));
        if (name.empty()) {
            // An unnamed state, such as "0A" (10) for a listening socket, is dropped before its
            // addresses are decoded.
            continue;
        }
        auto local = proc_endpoint(fields[1], ipv6);
        auto remote = proc_endpoint(fields[2], ipv6);
        if (!local || !remote) {
            continue;
        }
        rows.push_back({"TCP", std::move(*local), std::move(*remote), std::string(name)});
    }
    return rows;
}

}  // namespace tarvenix::platform
