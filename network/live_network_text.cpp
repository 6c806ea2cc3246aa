/*
 * Builds the texts of the live network view from connection rows and a scored summary: the row
 * filter's result, the summary, header, badge and feed lines, the alert details and the two
 * reports. The functions keep no state and do no input or output, so the same arguments give the
 * same text. The summary and alert texts are made from the scored figures, while the clipboard and
 * incident reports quote texts handed to them ready-made. Most multi-line texts are collected as a
 * list of lines and joined at the end, which leaves no final line break unless one is added.
 */
#include "network/live_network_text.h"
#include "platform/ascii_text.h"

#include <cmath>

namespace tarvenix::network {

namespace {

// An empty result means that no state is asked for, which the row filter takes as "keep every
// state". The names are upper case because the row's state is upper-cased before the comparison.
// The views point at string literals, so they stay valid after the return.
std::string_view filter_state(StateFilter state) {
    switch (state) {
        case StateFilter::established:
            return "ESTABLISHED";
        case StateFilter::syn_sent:
            return "SYN_SENT";
        case StateFilter::listening:
            return "LISTENING";
        case StateFilter::time_wait:
            return "TIME_WAIT";
        case StateFilter::all:
            break;
    }
    return {};
}

// Only `text` is lowered here; `needle` must arrive in lower case, or its capitals would never
// match.
bool contains_lowered(std::string_view text, std::string_view needle) {
    return platform::lower_ascii(text).find(needle) != std::string::npos;
}

// The lines of a multi-line text, as a box's text splits into them.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        // The text after the last break is a line too, even when empty: "a\nb\n" gives "a", "b"
        // and "", and an empty text gives one empty line. A "\r" before the break stays on its
        // line.
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string or_dash(const std::string& text) {
    return text.empty() ? std::string("-") : text;
}

}  // namespace

std::vector<std::size_t> filter_live_network_rows(const std::vector<ConnectionRow>& rows, StateFilter state,
                                                  std::string_view search) {
    const std::string_view wanted = filter_state(state);
    // Trimmed and lowered once, ahead of the loop. A search of blanks alone becomes empty and then
    // filters nothing.
    const std::string needle = platform::lower_ascii(platform::trim_view(search));
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConnectionRow& row = rows[i];
        // The state must match as a whole, unlike the search text below, which may match any part
        // of a field.
        if (!wanted.empty() && platform::upper_ascii(row.state) != wanted) {
            continue;
        }
        // Each field is searched by itself, so a search text that runs from one column into the
        // next finds nothing. A row is dropped only when all four fields miss.
        if (!needle.empty() && !contains_lowered(row.protocol, needle) &&
            !contains_lowered(row.local, needle) && !contains_lowered(row.remote, needle) &&
            !contains_lowered(row.state, needle)) {
            continue;
        }
        // Positions are kept instead of copies, so the result is good only for this same,
        // unchanged `rows`.
        kept.push_back(i);
    }
    return kept;
}

std::string visible_connections_text(std::size_t remaining, std::size_t shown) {
    std::string text = std::to_string(remaining) + " visible connections";
    // With 350 remaining and 200 shown the text is "350 visible connections, showing first 200";
    // with 150 and 150 the second part is left out.
    if (shown < remaining) {
        text += ", showing first " + std::to_string(shown);
    }
    return text;
}

std::string concentration_percent_text(double ratio) {
    // The ratio is a quotient of two counts; a hair below a whole percent from rounding in the division
    // (0.29 * 100 = 28.999...) is still that percent.
    const double percent = ratio * 100.0;
    // For 0.729 the percent is 72.9 and the nearest whole number 73; the gap of 0.1 is far above
    // the tolerance, so the value is cut to 72. For 0.29 the gap to 29 is tiny, so 29 is taken
    // where cutting alone would give 28.
    const double rounded = std::round(percent);
    const double whole = std::abs(percent - rounded) < 1e-9 ? rounded : std::trunc(percent);
    return std::to_string(static_cast<long long>(whole)) + "%";
}

std::string live_network_summary_text(const NetworkRiskSummary* summary, std::string_view last_updated,
                                      const std::vector<ConnectionRow>& rows) {
    // A null summary stands for "no snapshot so far" and has to be handled before the reference
    // below is formed.
    if (summary == nullptr) {
        return "No live network snapshot is available yet.\n"
               "Start monitoring or refresh the snapshot to generate an executive summary.";
    }
    const NetworkRiskSummary& s = *summary;
    std::vector<std::string> lines = {
        "Severity: " + (s.severity.empty() ? std::string("Unknown") : s.severity),
        "Summary: " + or_dash(s.summary),
        "Analysis: " + or_dash(s.reason),
        "Last snapshot: " + std::string(last_updated),
        "Live connections: " + std::to_string(s.total),
        "Established: " + std::to_string(s.established),
        "Listening: " + std::to_string(s.listening),
        "SYN Sent: " + std::to_string(s.syn_sent),
        "Time Wait: " + std::to_string(s.time_wait),
        "External peers: " + std::to_string(s.external_peers),
        "Top remote host: " + or_dash(s.top_remote_host) + " (" + std::to_string(s.top_remote_count) + ")",
        "Concentration ratio: " + concentration_percent_text(s.concentration_ratio),
        "Burst growth: " + std::to_string(s.growth),
        "",
        "Top remote sources:",
    };
    // This is a copy, so the fallback can replace it without touching the caller's summary. The
    // peers are counted from the rows only when the summary names no suspects.
    auto sources = s.suspect_sources;
    if (sources.empty()) {
        sources = top_live_network_peers(rows, 6);
    }
    for (const auto& [host, count] : sources) {
        lines.push_back("- " + host + ": " + std::to_string(count) + " connection(s)");
    }
    // Tested after the fallback, so this line appears only when both the summary and the rows gave
    // nothing.
    if (sources.empty()) {
        lines.emplace_back("- No external peer concentration detected");
    }
    lines.emplace_back("");
    lines.emplace_back("Recommendation:");
    // The wording hangs on the exact severity text. Any value other than "Critical" and "Warning",
    // an empty one included, takes the last branch.
    if (s.severity == "Critical") {
        lines.emplace_back(
            "Immediate review recommended. Inspect suspicious peers, confirm expected traffic, and isolate "
            "unknown high-volume endpoints.");
    } else if (s.severity == "Warning") {
        lines.emplace_back(
            "Suspicious concentration detected. Review the source hosts shown below and confirm whether "
            "browsers, updates, or business applications explain the pattern.");
    } else {
        lines.emplace_back(
            "Traffic profile is currently healthy. Continue monitoring for sudden burst growth or unusual "
            "SYN "
            "activity.");
    }
    return platform::join(lines, "\n");
}

// Host and count appear only in the critical and warning texts; any other severity gets the fixed
// sentence.
std::string live_network_header_text(const NetworkRiskSummary& summary) {
    const std::string host = summary.top_remote_host;
    const std::string count = std::to_string(summary.top_remote_count);
    if (summary.severity == "Critical") {
        return "Potential attack pressure detected from " + host + " with " + count +
               " connection(s). Immediate review recommended.";
    }
    if (summary.severity == "Warning") {
        return "Suspicious remote concentration detected from " + host + " with " + count +
               " connection(s). Review if this traffic is expected.";
    }
    return "Live network monitoring is healthy. Tarvenix continues watching connection pressure, remote "
           "source concentration, and burst growth.";
}

std::string live_network_badge_text(std::string_view status) {
    const std::string lowered = platform::lower_ascii(platform::trim_view(status));
    // The order decides when a status holds several of the words: "Critical - monitoring" gives
    // the critical badge because that word is looked for first.
    if (lowered.find("critical") != std::string::npos) {
        return "NETWORK RISK CRITICAL";
    }
    if (lowered.find("warning") != std::string::npos || lowered.find("monitoring") != std::string::npos) {
        return "NETWORK MONITOR ACTIVE";
    }
    return "NETWORK MONITOR READY";
}

// Only the level is upper-cased; clock and message go in as given.
std::string live_network_feed_line(std::string_view clock, std::string_view level, std::string_view message) {
    return "[" + std::string(clock) + "] [" + platform::upper_ascii(level) + "] " + std::string(message);
}

std::string live_network_source_line(const NetworkRiskSummary& summary) {
    return summary.summary + " Source: " + summary.top_remote_host + " (" +
           std::to_string(summary.top_remote_count) + " connections).";
}

std::string live_network_alert_details(const NetworkRiskSummary& summary, std::string_view last_updated,
                                       const std::vector<ConnectionRow>& rows) {
    std::vector<std::string> lines = {
        "Live network summary:",
        summary.summary,
        "",
        "Detection reason:",
        summary.reason,
        "",
        "External peers: " + std::to_string(summary.external_peers),
        "Listening sockets: " + std::to_string(summary.listening),
        "Time wait sockets: " + std::to_string(summary.time_wait),
        "Last snapshot: " + std::string(last_updated),
        "",
        "Top remote peers:",
    };
    // The peers come from the rows, not from the summary's suspects, so `rows` should be those of
    // the snapshot that was scored.
    const auto peers = top_live_network_peers(rows, 5);
    for (const auto& [host, count] : peers) {
        lines.push_back(host + ": " + std::to_string(count));
    }
    if (peers.empty()) {
        lines.emplace_back("No concentrated external peers identified");
    }
    // The empty first item sets the guidance off from the peers. The last two literals have no
    // comma between them and form one item, so step 4 stays on one line.
    for (const char* line :
         {"", "Immediate response guidance:",
          "1. Disconnect suspicious applications and stop large unknown downloads.",
          "2. Review the Live Network table for concentrated remote peers and SYN bursts.",
          "3. Run a Security Center review and confirm whether current traffic is expected.",
          "4. If activity remains abnormal, disconnect the PC from the network and continue "
          "incident response."}) {
        lines.emplace_back(line);
    }
    return platform::join(lines, "\n");
}

std::string trusted_hosts_text(const std::vector<std::string>& allowlist) {
    // Without this case an empty list would join to an empty text.
    if (allowlist.empty()) {
        return "No trusted hosts configured.";
    }
    std::vector<std::string> lines;
    for (const auto& host : allowlist) {
        lines.push_back("- " + host);
    }
    return platform::join(lines, "\n");
}

// The summary and feed go in whole, with whatever line breaks they hold; no splitting is needed,
// since the joint is "\n" as well.
std::string live_network_clipboard_report(const LiveNetworkReportFields& f) {
    return platform::join(
        {
            "Status: " + f.status,
            "Severity: " + f.severity,
            "Last Snapshot: " + f.last_snapshot,
            "Connections: " + f.connections,
            "Established: " + f.established,
            "Listening: " + f.listening,
            "SYN Sent: " + f.syn_sent,
            "Time Wait: " + f.time_wait,
            "External Peers: " + f.external_peers,
            "Top Remote Host: " + f.top_remote_host,
            "Burst Growth: " + f.burst_growth,
            "",
            "Executive Summary:",
            f.summary_box,
            "",
            "Feed:",
            f.feed,
        },
        "\n");
}

std::string live_network_incident_report(const IncidentReportInputs& in) {
    const LiveNetworkReportFields& f = in.fields;
    std::vector<std::string> lines = {
        "Tarvenix Live Network Incident Report",
        "Generated: " + in.generated,
        "",
        "Status: " + f.status,
        "Severity: " + f.severity,
        "Last Snapshot: " + f.last_snapshot,
        "Live Connections: " + f.connections,
        "Established: " + f.established,
        "Listening: " + f.listening,
        "SYN Sent: " + f.syn_sent,
        "Time Wait: " + f.time_wait,
        "External Peers: " + f.external_peers,
        "Top Remote Host: " + f.top_remote_host,
        "Burst Growth: " + f.burst_growth,
        std::string("Auto-block Enabled: ") + (in.auto_block_enabled ? "Yes" : "No"),
        "Auto-block Threshold: " + std::to_string(in.auto_block_threshold) + " critical hit(s)",
        "",
        "Trusted Hosts:",
    };
    // The final join puts CR LF between entries only, so a break inside an entry would remain a
    // bare "\n". Splitting first gives each line its own entry: "a\nb" is added as two lines. The
    // strings can be moved because the split list is a temporary.
    auto add_text = [&lines](std::string_view text) {
        for (auto& line : split_lines(text)) {
            lines.push_back(std::move(line));
        }
    };
    add_text(in.trusted_hosts_box);
    lines.emplace_back("");
    lines.emplace_back("Top Remote Peers:");
    for (const auto& [host, count] : in.top_peers) {
        lines.push_back("- " + host + ": " + std::to_string(count) + " connection(s)");
    }
    // A heading with nothing below it could pass for a cut-off report, so an empty list gets a
    // line of its own, as the blocked hosts do further down.
    if (in.top_peers.empty()) {
        lines.emplace_back("- No concentrated peers");
    }
    lines.emplace_back("");
    lines.emplace_back("Executive Summary:");
    add_text(f.summary_box);
    lines.emplace_back("");
    lines.emplace_back("Recent Blocked Hosts:");
    for (const auto& host : in.recent_blocked_hosts) {
        lines.push_back("- " + host);
    }
    if (in.recent_blocked_hosts.empty()) {
        lines.emplace_back("- None");
    }
    lines.emplace_back("");
    lines.emplace_back("Feed:");
    add_text(f.feed);
    // Joining adds no break after the last line, so the closing CR LF is appended separately.
    return platform::join(lines, "\r\n") + "\r\n";
}

// The stamp goes in unchanged, so it must hold only characters that a file name allows.
std::string incident_report_file_name(std::string_view stamp) {
    return "tarvex_live_network_incident_" + std::string(stamp) + ".txt";
}

}  // namespace tarvenix::network
