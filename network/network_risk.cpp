/*
 * Turns one snapshot of connection rows into counts, the busiest remote hosts and a verdict with
 * its explanation. A single pass over the rows fills the counters, growth and concentration are
 * derived from them, and those numbers are then compared with fixed limits. The patterns of
 * ordinary traffic are tested before the alarm levels, so a match there decides the verdict even
 * when alarm limits are exceeded. Nothing is kept between calls: the caller passes in the earlier
 * total when growth matters.
 */
#include "network/network_risk.h"

#include <algorithm>
#include <map>

#include "network/remote_host.h"
#include "platform/ascii_text.h"

namespace tarvenix::network {

namespace {

constexpr std::string_view SPACE = " \t\r\n\v\f";

// Counts in order of first appearance, so the earliest of equal counts can win.
class FirstSeenCounter {
public:
    void add(const std::string& key) {
        // entries_.size() is the position the key will get if it is new; for a known key emplace
        // changes nothing and the iterator gives the position stored earlier.
        const auto [it, inserted] = index_.emplace(key, entries_.size());
        if (inserted) {
            entries_.emplace_back(key, 1);
        } else {
            ++entries_[it->second].second;
        }
    }
    // The highest count, the earliest key among equals; ("-", 0) when empty.
    std::pair<std::string, int> top() const {
        std::pair<std::string, int> best{"-", 0};
        for (const auto& entry : entries_) {
            if (entry.second > best.second) {
                best = entry;
            }
        }
        return best;
    }
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::pair<std::string, int>>& entries() const { return entries_; }

private:
    std::map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, int>> entries_;
};

}  // namespace

NetworkRiskSummary summarize_network_risk(const std::vector<ConnectionRow>& rows,
                                          std::optional<long long> previous_total) {
    NetworkRiskSummary s;
    s.total = static_cast<int>(rows.size());
    int tracked = 0;
    FirstSeenCounter hosts;
    FirstSeenCounter endpoints;
    for (const auto& row : rows) {
        if (row.protocol == "TCP" && row.state == "ESTABLISHED") {
            ++s.established;
        }
        if (row.state == "LISTENING") {
            ++s.listening;
        }
        if (row.state == "SYN_SENT") {
            ++s.syn_sent;
        }
        if (row.state == "TIME_WAIT") {
            ++s.time_wait;
        }
        // Rows in other states count in the totals above but not in the ratio or the host ranking.
        if (!is_one_of(platform::upper_ascii(row.state), TRACKED_CONNECTION_STATES)) {
            continue;
        }
        // Counted before local remotes are skipped, so they lower the ratio: with 20 tracked rows,
        // 8 of them local and 6 to one host, it is 6 / 20 = 0.3.
        ++tracked;
        const std::string endpoint = platform::trimmed(row.remote);
        const std::string host = extract_remote_host(endpoint);
        if (host.empty() || is_local_address(host)) {
            continue;
        }
        hosts.add(host);
        endpoints.add(endpoint);
    }

    std::tie(s.top_remote_host, s.top_remote_count) = hosts.top();
    std::tie(s.top_remote_endpoint, s.top_remote_endpoint_count) = endpoints.top();
    s.external_peers = static_cast<int>(hosts.size());
    // Zero without an earlier snapshot, negative when the total shrank.
    s.growth = previous_total ? s.total - *previous_total : 0;
    s.concentration_ratio = tracked > 0 ? static_cast<double>(s.top_remote_count) / tracked : 0.0;
    s.suspect_sources = hosts.entries();
    // Keys are unique, so count and then key fix the order fully: counts 4, 7, 4 for b, c, a give
    // c, a, b.
    std::stable_sort(s.suspect_sources.begin(), s.suspect_sources.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The size test matters: resize alone would pad a shorter list with empty pairs.
    if (s.suspect_sources.size() > 5) {
        s.suspect_sources.resize(5);
    }

    const int top = s.top_remote_count;
    const double ratio = s.concentration_ratio;
    const long long growth = s.growth;
    // Each comparison adds 0 or 1. One host can raise two signals: 20 of 25 tracked rows meet top
    // >= 20 and, with a ratio of 0.8, the last test as well.
    const int critical_signals = (s.established >= 34) + (s.syn_sent >= 12) + (s.time_wait >= 42) +
                                 (top >= 20) + (growth >= 40) + (ratio >= 0.72 && top >= 14);
    // Every limit here is below its critical counterpart, so a critical signal is a warning signal
    // too.
    const int warning_signals = (s.established >= 18) + (s.syn_sent >= 5) + (s.time_wait >= 18) +
                                (top >= 12) + (growth >= 18) + (ratio >= 0.58 && top >= 9);

    const std::string port = extract_remote_port(s.top_remote_endpoint == "-" ? "" : s.top_remote_endpoint);
    const std::string host = platform::trimmed(s.top_remote_host);
    const bool standard_port = is_one_of(port, STANDARD_SERVICE_PORTS);

    // The TIME_WAIT floor grows with the top count: top 30 needs max(8, 30 / 3) = 10, while top 12
    // needs 8.
    const bool benign_trusted_service_pattern = is_one_of(host, KNOWN_BENIGN_REMOTE_HOSTS) && standard_port &&
                                                s.syn_sent == 0 && s.established <= 12 && top <= 40 &&
                                                s.time_wait >= std::max(8, top / 3) && growth < 24 &&
                                                ratio >= 0.45;
    const bool benign_service_pattern = standard_port && s.syn_sent == 0 && s.established <= 10 &&
                                        top <= 26 && s.time_wait >= std::max(10, top / 2) && growth < 20;
    const bool diffuse_background_pattern = s.external_peers >= 25 && top <= 12 && ratio <= 0.12 &&
                                            s.established <= 12 && s.syn_sent == 0 && growth < 16;

    const std::string tail =
        ", established=" + std::to_string(s.established) + ", syn_sent=" + std::to_string(s.syn_sent) +
        ", time_wait=" + std::to_string(s.time_wait) + ", growth=" + std::to_string(growth) + ".";
    // The order of the branches is part of the verdict. With 24 rows to one host on a standard
    // port, 45 in TIME_WAIT, and established, SYN_SENT and growth all 0, at least two critical
    // limits are met, yet a benign branch answers first with Healthy.
    if (diffuse_background_pattern) {
        s.severity = "Healthy";
        s.summary =
            "Distributed background traffic detected. The current socket spread looks consistent with normal "
            "operating-system or browser network activity.";
        s.reason = "Traffic is broadly distributed across " + std::to_string(s.external_peers) +
                   " remote peer(s); top source " + (host.empty() ? "-" : host) + " accounts for " +
                   std::to_string(top) + " connection(s)" + tail;
    } else if (benign_trusted_service_pattern) {
        s.severity = "Healthy";
        s.summary =
            "Normal service concentration detected for a trusted DNS or web endpoint. The current pattern "
            "looks "
            "benign and does not indicate active attack pressure.";
        s.reason = "Trusted endpoint: " + host + " on port " + (port.empty() ? "-" : port) + " with " +
                   std::to_string(top) + " connection(s)" + tail;
    } else if (benign_service_pattern) {
        s.severity = "Healthy";
        s.summary =
            "High short-lived traffic to a standard service port was detected, but the pattern currently "
            "looks "
            "consistent with normal connectivity checks or browser activity.";
        s.reason = "Primary endpoint: " + s.top_remote_endpoint + " with " +
                   std::to_string(s.top_remote_endpoint_count) + " short-lived connection(s)" + tail;
    } else if (critical_signals >= 2 && (top >= 16 || s.syn_sent >= 8 || (growth >= 30 && ratio >= 0.4))) {
        s.severity = "Critical";
        s.summary =
            "Potential flood or DDoS-style network pressure detected. Immediate review is recommended.";
        s.reason = "Remote source concentration is high. Primary source: " + s.top_remote_host + " with " +
                   std::to_string(top) + " connection(s)" + tail;
    } else if (warning_signals >= 2 &&
               (top >= 14 || s.syn_sent >= 4 || (s.established >= 18 && ratio >= 0.25) || growth >= 22)) {
        s.severity = "Warning";
        s.summary =
            "Suspicious connection concentration detected. Review the top remote sources and confirm whether "
            "the traffic is expected.";
        s.reason = "Top remote source: " + s.top_remote_host + " with " + std::to_string(top) +
                   " connection(s)" + tail;
    } else {
        // Also reached with signals raised but unsupported: established 36, TIME_WAIT 50, top 10,
        // ratio 0.1, growth 0 and no SYN_SENT meet two critical limits, yet the extra conditions
        // of both alarm branches fail.
        s.severity = "Healthy";
        s.summary = "No unusual network pressure detected.";
        s.reason = "Traffic pattern is currently within the expected live range.";
    }
    return s;
}

}  // namespace tarvenix::network
