/*
 * Parses the text of "netstat -n" into connection rows, takes endpoint texts apart into host and
 * port, and orders or counts rows for display. Rows flow from parse_netstat_output into
 * rank_live_network_rows, which returns a reordered copy, or into top_live_network_peers, which
 * reduces them to hosts with counts. The functions keep no state between calls and leave their
 * input unchanged. Text that doesn't fit is skipped or gives an empty result, with no error
 * reported.
 */
#include "network/connection_table.h"

#include <algorithm>
#include <map>

#include "network/remote_host.h"
#include "platform/ascii_text.h"

namespace tarvenix::network {

namespace {

constexpr std::string_view SPACE = " \t\r\n\v\f";

// The fields are views into `line`, so they are valid only as long as the text behind it; callers
// copy what they keep.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(SPACE, at)) != std::string_view::npos) {
        // find_first_of gives npos for the last field; min turns that into the line's end, so the
        // length stays right and the next search finds nothing.
        const std::size_t end = std::min(line.find_first_of(SPACE, at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

int state_weight(std::string_view state) {
    // Upper-cased first, so "Established" weighs the same as "ESTABLISHED".
    const std::string upper = platform::upper_ascii(state);
    if (upper == "SYN_SENT") {
        return 0;
    }
    if (upper == "ESTABLISHED") {
        return 1;
    }
    if (upper == "LISTENING") {
        return 2;
    }
    if (upper == "TIME_WAIT") {
        return 3;
    }
    return 4;
}

}  // namespace

std::vector<ConnectionRow> parse_netstat_output(std::string_view text) {
    std::vector<ConnectionRow> rows;
    std::size_t start = 0;
    // "<=" lets the last line through without a line break; `start` then becomes size + 1 and ends
    // the loop. A "\r\n" pair yields an extra empty line, which the prefix test drops.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = platform::trim_view(text.substr(start, end - start));
        start = end + 1;
        if (line.substr(0, 3) != "TCP" && line.substr(0, 3) != "UDP") {
            continue;
        }
        // The line begins with "TCP" or "UDP" here, so there is at least one field and fields[0]
        // exists. A first field such as "TCPv6" passes the prefix test but matches neither branch
        // below.
        const auto fields = split_fields(line);
        if (fields[0] == "TCP" && fields.size() >= 4) {
            rows.push_back({"TCP", std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
        } else if (fields[0] == "UDP" && fields.size() >= 3) {
            rows.push_back({"UDP", std::string(fields[1]), std::string(fields[2]), "LISTENING"});
        }
    }
    return rows;
}

std::string extract_remote_host(std::string_view value) {
    const std::string_view text = platform::trim_view(value);
    if (text.empty() || text == "*" || text == "*:*") {
        return {};
    }
    if (text.front() == '[') {
        // The bracketed form is handled before colons are counted: "[fe80::1]:443" is cut at "]:"
        // to "[fe80::1", then loses its bracket and gives "fe80::1".
        const std::size_t close = text.find("]:");
        if (close != std::string_view::npos) {
            std::string_view host = text.substr(0, close);
            while (!host.empty() && host.front() == '[') {
                host.remove_prefix(1);
            }
            while (!host.empty() && host.back() == ']') {
                host.remove_suffix(1);
            }
            return std::string(host);
        }
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    // Several colons without a bracket mean a bare IPv6 address, so "fe80::1" is returned whole
    // instead of losing its last group as if it were a port.
    if (colons > 1 && text.find(']') == std::string_view::npos) {
        return std::string(text);
    }
    const std::size_t last = text.rfind(':');
    if (last != std::string_view::npos) {
        return std::string(text.substr(0, last));
    }
    return std::string(text);
}

std::string extract_remote_port(std::string_view value) {
    const std::string_view text = platform::trim_view(value);
    if (text.empty() || text == "*" || text == "*:*") {
        return {};
    }
    if (text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close != std::string_view::npos) {
            // Skips the two characters of "]:", so "[fe80::1]:443" gives "443".
            return std::string(text.substr(close + 2));
        }
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    // Must stay in step with the same test in extract_remote_host: the last group of a bare IPv6
    // address is not a port.
    if (colons > 1 && text.find(']') == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.rfind(':');
    if (last != std::string_view::npos) {
        return std::string(text.substr(last + 1));
    }
    return {};
}

bool is_public_remote_host(std::string_view host) {
    const std::string_view text = platform::trim_view(host);
    return !text.empty() && !is_local_address(text);
}

std::vector<ConnectionRow> rank_live_network_rows(const std::vector<ConnectionRow>& rows) {
    struct Keyed {
        int weight;
        std::string protocol;
        // Points into the caller's `rows`, which stays unchanged until the ranked copy is built;
        // sorting moves these small entries, not the rows.
        const ConnectionRow* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const auto& row : rows) {
        keyed.push_back({state_weight(row.state), platform::upper_ascii(row.protocol), &row});
    }
    // Texts compare byte by byte as unsigned values, which is code-point order for UTF-8.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.weight != b.weight) {
            return a.weight < b.weight;
        }
        if (const int c = a.protocol.compare(b.protocol); c != 0) {
            return c < 0;
        }
        return a.row->remote.compare(b.row->remote) < 0;
    });
    std::vector<ConnectionRow> ranked;
    ranked.reserve(rows.size());
    for (const auto& entry : keyed) {
        ranked.push_back(*entry.row);
    }
    return ranked;
}

std::vector<std::pair<std::string, int>> top_live_network_peers(const std::vector<ConnectionRow>& rows,
                                                                std::size_t limit) {
    std::map<std::string, int> counts;
    for (const auto& row : rows) {
        const std::size_t last = row.remote.rfind(':');
        const std::string host = last == std::string::npos ? row.remote : row.remote.substr(0, last);
        if (host.empty() || is_local_address(row.remote) ||
            !is_one_of(platform::upper_ascii(row.state), TRACKED_CONNECTION_STATES)) {
            continue;
        }
        ++counts[host];
    }
    // The map hands the hosts over in ascending order and the stable sort keeps it among equal
    // counts: a 2, b 5, c 2 becomes b, a, c. The cut to `limit` has to come after the sort.
    std::vector<std::pair<std::string, int>> peers(counts.begin(), counts.end());
    std::stable_sort(peers.begin(), peers.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (peers.size() > limit) {
        peers.resize(limit);
    }
    return peers;
}

}  // namespace tarvenix::network
