/*
 * Collects the host name and a table of network adapters, trying up to three sources in turn: a
 * PowerShell query, then the text of "ipconfig /all", then the platform's own adapter list. A
 * separate function turns the data of each source into NetworkAdapterRecord values, and all three
 * fill gaps through or_empty_value and drop a record whose has_address is false. network_overview
 * drives the order and moves on according to how each run ended. The functions share no mutable
 * state.
 */
#include "network/network_overview.h"

#include <optional>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/process.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {

namespace {

// Must stay equal to the "-" defaults of NetworkAdapterRecord: has_address and primary_ipv4
// compare against it, so a different text here would make an adapter without addresses look as if
// it had some.
constexpr std::string_view EMPTY_VALUE = "-";
constexpr std::string_view LABEL_SEPARATOR = " : ";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& value : values) {
        if (!out.empty()) {
            out += ", ";
        }
        out += value;
    }
    return out;
}

// Trims before testing, so a value of blanks alone counts as empty too. The result is a fresh
// string, which lets callers pass a field's own default as empty_value and assign the result back
// to that field.
std::string or_empty_value(std::string value, std::string_view empty_value) {
    value = platform::trimmed(value);
    return value.empty() ? std::string(empty_value) : value;
}

// One section of ipconfig's output while it is read.
struct Section {
    std::string name;
    std::string ipv4;
    std::string gateway;
    std::string dns;
};

// Which value of the current section is an IPv6 address that an IPv4 address on a later line may
// still replace.
enum class Awaiting { nothing, gateway, dns };

// Closes a section: called at each new header for the one before it, and once more after the last
// line. An empty name means that no header has been read yet.
void emit(const Section& section, std::vector<NetworkAdapterRecord>& records) {
    if (section.name.empty()) {
        return;
    }
    NetworkAdapterRecord record;
    record.name = section.name;
    record.ipv4 = or_empty_value(section.ipv4, EMPTY_VALUE);
    record.gateway = or_empty_value(section.gateway, EMPTY_VALUE);
    record.dns = or_empty_value(section.dns, EMPTY_VALUE);
    // Tests the section's own text because record.ipv4 already holds "-" when there was no address
    // and so is never empty here.
    record.status = section.ipv4.empty() ? "Unknown" : "Connected";
    if (record.has_address()) {
        records.push_back(std::move(record));
    }
}

// The value of a labelled line: the text after the label's " : " ("IPv4 Address. . . : 10.0.0.5"),
// so an IPv6 value keeps its colons; a line without that separator gives the text after its last ":".
std::string label_value(std::string_view line) {
    const std::size_t separator = line.find(LABEL_SEPARATOR);
    if (separator != std::string_view::npos) {
        return platform::trimmed(line.substr(separator + LABEL_SEPARATOR.size()));
    }
    // Reached for an empty value whose trailing space is gone: in "Default Gateway . . . :" the
    // last colon is the final character, so the text after it is empty.
    const std::size_t colon = line.rfind(':');
    return colon == std::string_view::npos ? std::string() : platform::trimmed(line.substr(colon + 1));
}

// A labelled line has the separator, or ends with " :" when its value is empty and the trailing space
// was trimmed; the other indented lines carry further values of the label above them.
bool is_labelled(std::string_view line) {
    if (contains(line, LABEL_SEPARATOR)) {
        return true;
    }
    const std::string trimmed = platform::trimmed(line);
    return trimmed.size() >= 2 && trimmed.compare(trimmed.size() - 2, 2, " :") == 0;
}

bool is_ipv6_value(std::string_view value) {
    return contains(value, ":");
}

}  // namespace

bool NetworkAdapterRecord::has_address() const {
    return !(ipv4 == EMPTY_VALUE && gateway == EMPTY_VALUE && dns == EMPTY_VALUE);
}

bool is_ipv4_shape(std::string_view text) {
    int groups = 0;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        // No digit where a group should start: empty text, a leading dot, two dots in a row or a
        // trailing dot as in "1.2.3.".
        if (end == at) {
            return false;
        }
        ++groups;
        if (end == text.size()) {
            return groups == 4;
        }
        if (text[end] != '.' || groups == 4) {
            return false;
        }
        at = end + 1;
    }
}

std::vector<NetworkAdapterRecord> records_from_overview_json(std::string_view json) {
    std::vector<NetworkAdapterRecord> records;
    for (const systools::PowerShellRecord& row : systools::parse_powershell_json(json)) {
        NetworkAdapterRecord record;
        record.name = or_empty_value(row.text("name"), record.name);
        record.ipv4 = or_empty_value(row.text("ipv4"), record.ipv4);
        record.gateway = or_empty_value(row.text("gateway"), record.gateway);
        record.dns = or_empty_value(row.text("dns"), record.dns);
        record.status = or_empty_value(row.text("status"), record.status);
        // Connection status 0 (disconnected) is no status to report.
        if (record.status == "Status 0") {
            record.status = "Unknown";
        }
        if (record.has_address()) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::vector<NetworkAdapterRecord> parse_ipconfig_all(std::string_view text) {
    std::vector<NetworkAdapterRecord> records;
    Section section;
    Awaiting awaiting = Awaiting::nothing;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string trimmed = platform::trimmed(line);
        if (trimmed.empty()) {
            // ipconfig puts an empty line after each header as well as between sections: a section
            // ends where the next header begins.
            awaiting = Awaiting::nothing;
            continue;
        }
        // front() is valid because a line with no visible text was skipped above. The first header
        // emits a nameless section, which emit ignores; a title line such as "Windows IP
        // Configuration" opens a section too, which is dropped if it holds no address.
        if (line.front() != ' ' && line.front() != '\t') {
            emit(section, records);
            section = Section{};
            std::string name = trimmed;
            while (!name.empty() && name.back() == ':') {
                name.pop_back();
            }
            section.name = platform::trimmed(name);
            awaiting = Awaiting::nothing;
            continue;
        }
        // These label tests come before is_labelled, which would match the same lines and only
        // clear awaiting. A label met twice in a section keeps its last value.
        if (contains(line, "IPv4")) {
            section.ipv4 = label_value(line);
            awaiting = Awaiting::nothing;
        } else if (contains(line, "Gateway") || contains(line, "Puerta de enlace")) {
            section.gateway = label_value(line);
            awaiting = is_ipv6_value(section.gateway) ? Awaiting::gateway : Awaiting::nothing;
        } else if (contains(line, "DNS Servers") || contains(line, "Servidores DNS")) {
            section.dns = label_value(line);
            awaiting = is_ipv6_value(section.dns) ? Awaiting::dns : Awaiting::nothing;
        } else if (is_labelled(line)) {
            awaiting = Awaiting::nothing;
        } else if (awaiting != Awaiting::nothing && is_ipv4_shape(trimmed)) {
            // The first IPv4 value under an IPv6 one: the table's columns are IPv4.
            (awaiting == Awaiting::gateway ? section.gateway : section.dns) = trimmed;
            awaiting = Awaiting::nothing;
        }
    }
    emit(section, records);
    return records;
}

std::vector<NetworkAdapterRecord> records_from_adapters(
    const std::vector<platform::NetworkAdapter>& adapters) {
    std::vector<NetworkAdapterRecord> records;
    const auto ipv4_only = [](const std::vector<std::string>& values) {
        std::vector<std::string> kept;
        for (const std::string& value : values) {
            if (is_ipv4_shape(value)) {
                kept.push_back(value);
            }
        }
        return kept;
    };
    for (const platform::NetworkAdapter& adapter : adapters) {
        NetworkAdapterRecord record;
        // The description stands in when the adapter has no name, and the record's default
        // "Unknown adapter" when neither holds text.
        record.name = or_empty_value(adapter.name.empty() ? adapter.description : adapter.name, record.name);
        record.ipv4 = or_empty_value(joined(ipv4_only(adapter.ipv4)), EMPTY_VALUE);
        record.gateway = or_empty_value(joined(ipv4_only(adapter.gateways)), EMPTY_VALUE);
        record.dns = or_empty_value(joined(ipv4_only(adapter.dns_servers)), EMPTY_VALUE);
        switch (adapter.state) {
            case platform::AdapterState::connected:
                record.status = "Connected";
                break;
            case platform::AdapterState::disconnected:
                record.status = "Media disconnected";
                break;
            case platform::AdapterState::unknown:
                record.status = "Unknown";
                break;
        }
        if (record.has_address()) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::string primary_ipv4(const std::vector<NetworkAdapterRecord>& adapters) {
    for (const NetworkAdapterRecord& adapter : adapters) {
        if (adapter.ipv4 != EMPTY_VALUE) {
            return adapter.ipv4;
        }
    }
    return std::string(EMPTY_VALUE);
}

NetworkOverview network_overview(const platform::SystemFacilities& system,
                                 const platform::NetworkAdapterSource& adapters,
                                 const OverviewLimits& limits) {
    return network_overview(system.host_name(), system.console_encoding(), adapters, limits);
}

NetworkOverview network_overview(std::string host, const std::string& encoding,
                                 const platform::NetworkAdapterSource& adapters,
                                 const OverviewLimits& limits) {
    NetworkOverview overview;
    overview.host = std::move(host);

    // Every failure of the query only leads on to ipconfig.
    const platform::TimedRun query = systools::run_powershell(NETWORK_OVERVIEW_SCRIPT, limits.query);
    // Exit code 0 with blank output is how the script reports no IP-enabled adapter, so it counts
    // as nothing usable and the next source is tried.
    if (query.outcome == platform::TimedRun::Outcome::finished && query.exit_code == 0 &&
        !platform::trimmed(query.output).empty()) {
        try {
            overview.adapters = records_from_overview_json(query.output);
        } catch (const systools::PowerShellError&) {
            overview.adapters.clear();
        }
        if (!overview.adapters.empty()) {
            return overview;
        }
    }

    const platform::TimedRun ipconfig = platform::run_with_time_limit(
        {"ipconfig", "/all"}, limits.ipconfig, std::nullopt, encoding, platform::ErrorStream::apart);
    switch (ipconfig.outcome) {
        case platform::TimedRun::Outcome::could_not_start:
            // No Windows tools on this machine: the system's own adapter list.
            overview.adapters = records_from_adapters(adapters.adapters());
            break;
        // ipconfig started but gave no complete answer: the list stays empty, and the platform's
        // adapter list is not asked.
        case platform::TimedRun::Outcome::timed_out:
        case platform::TimedRun::Outcome::stopped:
            break;
        case platform::TimedRun::Outcome::finished:
            overview.adapters = parse_ipconfig_all(ipconfig.output);
            break;
    }
    return overview;
}

}  // namespace tarvenix::network
