#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/connection_table.h"

namespace tarvenix::network {

// The scored summary of one snapshot of rows.
struct NetworkRiskSummary {
    int total = 0;
    int established = 0;
    int listening = 0;
    int syn_sent = 0;
    int time_wait = 0;
    int external_peers = 0;
    std::string top_remote_host = "-";
    int top_remote_count = 0;
    std::string top_remote_endpoint = "-";
    int top_remote_endpoint_count = 0;
    long long growth = 0;
    double concentration_ratio = 0.0;
    std::vector<std::pair<std::string, int>> suspect_sources;
    std::string severity;
    std::string summary;
    std::string reason;
};

// Counts, top sources, benign patterns and the verdict ("Healthy", "Warning", "Critical") of a snapshot.
// `previous_total` is the total of the previous snapshot of the same monitoring run, when there was one.
NetworkRiskSummary summarize_network_risk(const std::vector<ConnectionRow>& rows,
                                          std::optional<long long> previous_total = std::nullopt);

}  // namespace tarvenix::network
