#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "network/connection_table.h"
#include "network/network_risk.h"

namespace tarvenix::network {

inline constexpr int LIVE_NETWORK_POLL_MS = 5000;
// The connection table shows at most this many rows of the filtered snapshot.
inline constexpr std::size_t LIVE_NETWORK_TABLE_LIMIT = 200;

// The state box's items, in their order; the index of the current item selects the rows.
enum class StateFilter { all, established, syn_sent, listening, time_wait };

// The rows that pass the state box and the search text (trimmed, compared lower-cased with the protocol,
// local, remote and state texts), in order, as indexes into `rows`.
std::vector<std::size_t> filter_live_network_rows(const std::vector<ConnectionRow>& rows, StateFilter state,
                                                  std::string_view search);

// "{n} visible connections", with ", showing first {m}" when fewer than the remaining rows are shown.
std::string visible_connections_text(std::size_t remaining, std::size_t shown);

// The concentration ratio as a whole percentage, the fraction cut off ("72%" for 0.729).
std::string concentration_percent_text(double ratio);

// The executive summary of the last snapshot, or the hint that there is none yet; no final line break.
std::string live_network_summary_text(const NetworkRiskSummary* summary, std::string_view last_updated,
                                      const std::vector<ConnectionRow>& rows);

// The header line of the tab for a snapshot's verdict.
std::string live_network_header_text(const NetworkRiskSummary& summary);

// The badge for a status text: critical, active (warning or monitoring) or ready.
std::string live_network_badge_text(std::string_view status);

// "[HH:MM:SS] [LEVEL] message".
std::string live_network_feed_line(std::string_view clock, std::string_view level, std::string_view message);

// "{summary} Source: {host} ({count} connections)." for the critical and warning feed lines.
std::string live_network_source_line(const NetworkRiskSummary& summary);

// The alert's text box: summary, reason, the figures, the busiest peers and the response guidance.
std::string live_network_alert_details(const NetworkRiskSummary& summary, std::string_view last_updated,
                                       const std::vector<ConnectionRow>& rows);

// "- {host}" per trusted host, or "No trusted hosts configured.".
std::string trusted_hosts_text(const std::vector<std::string>& allowlist);

// The texts of the tab that the copied and exported reports quote.
struct LiveNetworkReportFields {
    std::string status;
    std::string severity;
    std::string last_snapshot;
    std::string connections;
    std::string established;
    std::string listening;
    std::string syn_sent;
    std::string time_wait;
    std::string external_peers;
    std::string top_remote_host;
    std::string burst_growth;
    std::string summary_box;
    std::string feed;
};

// The clipboard report: lines joined by "\n", no final line break.
std::string live_network_clipboard_report(const LiveNetworkReportFields& fields);

struct IncidentReportInputs {
    LiveNetworkReportFields fields;
    std::string generated;  // YYYY-MM-DD HH:MM:SS
    bool auto_block_enabled = false;
    int auto_block_threshold = 2;
    std::string trusted_hosts_box;
    std::vector<std::pair<std::string, int>> top_peers;  // at most ten
    std::vector<std::string> recent_blocked_hosts;
};

// The incident report file's text with CR LF line ends and a final line break.
std::string live_network_incident_report(const IncidentReportInputs& inputs);

// "tarvex_live_network_incident_{YYYYMMDD_HHMMSS}.txt".
std::string incident_report_file_name(std::string_view stamp);

}  // namespace tarvenix::network
