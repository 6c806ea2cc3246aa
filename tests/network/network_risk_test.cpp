/*
 * Checks how a list of connection rows is condensed into counts, a busiest remote host, a short
 * list of suspect sources and a verdict with its reason. The tests build rows with add_rows(),
 * pass them to summarize_network_risk(), sometimes with the previous total, and compare the
 * figures and sentences exactly. Growth is the new total minus that previous total, or 0 when none
 * is given. The verdict table places similar snapshots side by side so that one property, such as
 * host, port or spread, decides the outcome. No state is shared between tests, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/network_risk.h"

namespace tarvenix::network {
namespace {

// `count` rows of one state to one remote endpoint.
void add_rows(std::vector<ConnectionRow>& rows, int count, const std::string& remote,
              const std::string& state, const std::string& protocol = "TCP") {
    for (int i = 0; i < count; ++i) {
        // The local port is 50000 plus the rows already present, so it stays unique across several
        // add_rows() calls on one vector: after 2 rows the next one gets 50002.
        rows.push_back({protocol, "10.0.0.5:" + std::to_string(50000 + rows.size()), remote, state});
    }
}

// The closing figures shared by the reasons that name a source or a spread. The arguments follow
// the order of the text, so tail(0, 20, 0, 0) means twenty SYN_SENT and nothing else.
std::string tail(int established, int syn_sent, int time_wait, long long growth) {
    return ", established=" + std::to_string(established) + ", syn_sent=" + std::to_string(syn_sent) +
           ", time_wait=" + std::to_string(time_wait) + ", growth=" + std::to_string(growth) + ".";
}

TEST(NetworkRisk, EmptySnapshotIsHealthyWithEmptyFigures) {
    const auto s = summarize_network_risk({});
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(s.established + s.listening + s.syn_sent + s.time_wait + s.external_peers, 0);
    EXPECT_EQ(s.top_remote_host, "-");
    EXPECT_EQ(s.top_remote_count, 0);
    EXPECT_EQ(s.top_remote_endpoint, "-");
    EXPECT_EQ(s.top_remote_endpoint_count, 0);
    EXPECT_EQ(s.concentration_ratio, 0.0);
    EXPECT_TRUE(s.suspect_sources.empty());
    EXPECT_EQ(s.growth, 0);
    EXPECT_EQ(s.severity, "Healthy");
    EXPECT_EQ(s.summary, "No unusual network pressure detected.");
    EXPECT_EQ(s.reason, "Traffic pattern is currently within the expected live range.");
    // Growth may be negative: 0 rows now against 12 before gives -12.
    EXPECT_EQ(summarize_network_risk({}, 12).growth, -12);
}

TEST(NetworkRisk, CountsAreExactAndUdpIsListeningButUntracked) {
    std::vector<ConnectionRow> rows;
    add_rows(rows, 1, "*:*", "LISTENING", "UDP");
    add_rows(rows, 2, "5.5.5.5:80", "ESTABLISHED");
    add_rows(rows, 1, "5.5.5.5:80", "ESTABLISHED", "UDP");  // not TCP: not established
    add_rows(rows, 1, "5.5.5.5:80", "established");         // tracked, but not counted as established
    add_rows(rows, 1, "127.0.0.1:80", "ESTABLISHED");       // loopback: tracked, never a peer
    // Six rows against a previous total of 4 give the growth of 2 checked below.
    const auto s = summarize_network_risk(rows, 4);
    EXPECT_EQ(s.total, 6);
    EXPECT_EQ(s.listening, 1);
    EXPECT_EQ(s.established, 3);
    EXPECT_EQ(s.external_peers, 1);
    EXPECT_EQ(s.top_remote_host, "5.5.5.5");
    // The two TCP rows, the UDP row with a real remote and the lower-case row: host counting is
    // wider than the established count. The "*:*" listener is not part of it.
    EXPECT_EQ(s.top_remote_count, 4);
    EXPECT_DOUBLE_EQ(s.concentration_ratio, 4.0 / 5.0);  // the loopback row enlarges the divisor
    EXPECT_EQ(s.growth, 2);
}

// The busiest remote of a snapshot is local in any spelling: it is never the top host nor a peer, and
// the one outside host is.
TEST(NetworkRisk, LoopbackInAnySpellingIsNeverAPeer) {
    for (const std::string remote : {"127.0.0.1:80", "127.5.6.7:80", "[::1]:5000", "[::ffff:127.0.0.1]:80",
                                     "::ffff:127.0.0.1", "0:0:0:0:0:0:0:1", "[::]:0", "0.0.0.0:0"}) {
        std::vector<ConnectionRow> rows;
        // Thirty local rows against two outside ones: if a spelling slipped through, the local
        // host would win by a wide margin and all the checks below would fail.
        add_rows(rows, 30, remote, "SYN_SENT");
        add_rows(rows, 2, "203.0.113.9:443", "ESTABLISHED");
        const auto s = summarize_network_risk(rows);
        EXPECT_EQ(s.top_remote_host, "203.0.113.9") << remote;
        EXPECT_EQ(s.top_remote_count, 2) << remote;
        EXPECT_EQ(s.external_peers, 1) << remote;
        EXPECT_EQ(s.suspect_sources, (std::vector<std::pair<std::string, int>>{{"203.0.113.9", 2}}))
            << remote;
        // The separate peer listing has to leave out the same addresses as the summary does.
        EXPECT_EQ(top_live_network_peers(rows),
                  (std::vector<std::pair<std::string, int>>{{"203.0.113.9", 2}}))
            << remote;
    }
}

TEST(NetworkRisk, EqualCountsGoToTheHostSeenFirst) {
    std::vector<ConnectionRow> rows;
    add_rows(rows, 1, "9.0.0.9:1", "ESTABLISHED");
    add_rows(rows, 1, "1.0.0.9:1", "ESTABLISHED");
    add_rows(rows, 1, "[fe80::1]:443", "TIME_WAIT");
    const auto s = summarize_network_risk(rows);
    EXPECT_EQ(s.top_remote_host, "9.0.0.9");
    EXPECT_EQ(s.top_remote_endpoint, "9.0.0.9:1");
    const std::vector<std::pair<std::string, int>> sources = {{"1.0.0.9", 1}, {"9.0.0.9", 1}, {"fe80::1", 1}};
    EXPECT_EQ(s.suspect_sources, sources);  // the IPv6 peer without its brackets
}

TEST(NetworkRisk, SuspectSourcesAreTheFiveBusiest) {
    std::vector<ConnectionRow> rows;
    for (int host = 1; host <= 7; ++host) {
        // Host n gets n rows, so the counts run from 1 to 7 without a tie. The five busiest are
        // then hosts 7 down to 3, and hosts 1 and 2 drop out.
        add_rows(rows, host, "10.0.0." + std::to_string(host) + ":1", "ESTABLISHED");
    }
    const auto s = summarize_network_risk(rows);
    ASSERT_EQ(s.suspect_sources.size(), 5u);
    EXPECT_EQ(s.suspect_sources.front(), (std::pair<std::string, int>{"10.0.0.7", 7}));
    EXPECT_EQ(s.suspect_sources.back(), (std::pair<std::string, int>{"10.0.0.3", 3}));
}

// Each row of the verdict table, reached by the smallest snapshot that shows it.
TEST(NetworkRisk, VerdictsAndTheirReasons) {
    struct Case {
        std::string name;
        std::vector<ConnectionRow> rows;
        // Empty means that there is no earlier snapshot, which gives growth 0. A value of 0 is a
        // real earlier total and makes the whole snapshot count as growth.
        std::optional<long long> previous;
        std::string severity;
        // Only the opening words are compared, since SummariesAreTheFixedSentences covers whole
        // sentences. The reason is compared in full.
        std::string summary_start;
        std::string reason;
    };
    std::vector<Case> cases;
    {
        Case c{"twenty SYN_SENT to one host on an odd port", {}, {}, "Critical", "Potential flood", ""};
        add_rows(c.rows, 20, "203.0.113.9:4444", "SYN_SENT");
        c.reason = "Remote source concentration is high. Primary source: 203.0.113.9 with 20 connection(s)" +
                   tail(0, 20, 0, 0);
        cases.push_back(c);
    }
    {
        Case c{"thirty TIME_WAIT to a trusted resolver", {}, {}, "Healthy",
               "Normal service concentration",           ""};
        // Same count and state as the next case, and the same port 53. Only the host differs, so
        // it is the address and not the port alone that turns Critical into Healthy.
        add_rows(c.rows, 30, "8.8.8.8:53", "TIME_WAIT");
        c.reason = "Trusted endpoint: 8.8.8.8 on port 53 with 30 connection(s)" + tail(0, 0, 30, 0);
        cases.push_back(c);
    }
    {
        Case c{"thirty TIME_WAIT to another host", {}, {}, "Critical", "Potential flood", ""};
        add_rows(c.rows, 30, "203.0.113.9:53", "TIME_WAIT");
        c.reason = "Remote source concentration is high. Primary source: 203.0.113.9 with 30 connection(s)" +
                   tail(0, 0, 30, 0);
        cases.push_back(c);
    }
    {
        Case c{"short-lived web traffic", {}, {}, "Healthy", "High short-lived traffic", ""};
        // Twenty rows to one host, as in the first case, but in TIME_WAIT on port 443. That reads
        // as finished web requests rather than as a flood.
        add_rows(c.rows, 20, "203.0.113.9:443", "TIME_WAIT");
        c.reason = "Primary endpoint: 203.0.113.9:443 with 20 short-lived connection(s)" + tail(0, 0, 20, 0);
        cases.push_back(c);
    }
    {
        Case c{"diffuse background", {}, {}, "Healthy", "Distributed background traffic", ""};
        for (int host = 1; host <= 30; ++host) {
            add_rows(c.rows, 1, "198.51.100." + std::to_string(host) + ":8080", "TIME_WAIT");
        }
        // Thirty hosts with one row each and this one with two make 31 peers. It is the top source
        // although it was added last, because 2 beats 1.
        add_rows(c.rows, 2, "198.51.100.200:8080", "ESTABLISHED");
        c.reason =
            "Traffic is broadly distributed across 31 remote peer(s); top source 198.51.100.200 accounts "
            "for 2 connection(s)" +
            tail(2, 0, 30, 0);
        cases.push_back(c);
    }
    {
        Case c{"warning: top count and ratio", {}, {}, "Warning", "Suspicious connection concentration", ""};
        // All 14 rows go to one host, so the ratio is 14/14 = 1, while the count stays below the
        // 20 of the critical case.
        add_rows(c.rows, 14, "203.0.113.9:8080", "ESTABLISHED");
        c.reason = "Top remote source: 203.0.113.9 with 14 connection(s)" + tail(14, 0, 0, 0);
        cases.push_back(c);
    }
    {
        Case c{"two critical signals but no trigger", {}, 0, "Warning", "Suspicious", ""};
        // established >= 34 and growth >= 40 with the top count below 16 and a low ratio.
        for (int host = 1; host <= 4; ++host) {
            // Four hosts with 12 rows each: 48 established, growth 48 - 0 = 48, top share 12/48 =
            // 0.25. The four are level, so the first one seen is named in the reason.
            add_rows(c.rows, 12, "203.0.113." + std::to_string(host) + ":8080", "ESTABLISHED");
        }
        c.reason = "Top remote source: 203.0.113.1 with 12 connection(s)" + tail(48, 0, 0, 48);
        cases.push_back(c);
    }
    {
        Case c{"growth alone", {},           0,
               "Healthy",      "No unusual", "Traffic pattern is currently within the expected live range."};
        // Growth is 45 here, but listeners on "*:*" have no remote host, so there is no
        // concentration to go with it.
        add_rows(c.rows, 45, "*:*", "LISTENING", "UDP");
        cases.push_back(c);
    }
    {
        Case c{"loopback only", {},           {},
               "Healthy",       "No unusual", "Traffic pattern is currently within the expected live range."};
        // Sixty established rows would look heavy for an outside host. Without any peer the
        // verdict stays Healthy.
        add_rows(c.rows, 60, "127.0.0.1:80", "ESTABLISHED");
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        const auto s = summarize_network_risk(c.rows, c.previous);
        EXPECT_EQ(s.severity, c.severity) << c.name;
        // rfind at position 0 compares the start only. The case name is streamed because all cases
        // share these lines.
        EXPECT_EQ(s.summary.rfind(c.summary_start, 0), 0u) << c.name << ": " << s.summary;
        EXPECT_EQ(s.reason, c.reason) << c.name;
    }
}

TEST(NetworkRisk, SummariesAreTheFixedSentences) {
    std::vector<ConnectionRow> critical;
    add_rows(critical, 20, "203.0.113.9:4444", "SYN_SENT");
    EXPECT_EQ(summarize_network_risk(critical).summary,
              "Potential flood or DDoS-style network pressure detected. Immediate review is recommended.");
    std::vector<ConnectionRow> warning;
    add_rows(warning, 14, "203.0.113.9:8080", "ESTABLISHED");
    EXPECT_EQ(
        summarize_network_risk(warning).summary,
        "Suspicious connection concentration detected. Review the top remote sources and confirm whether "
        "the traffic is expected.");
    std::vector<ConnectionRow> trusted;
    add_rows(trusted, 30, "8.8.8.8:53", "TIME_WAIT");
    EXPECT_EQ(
        summarize_network_risk(trusted).summary,
        "Normal service concentration detected for a trusted DNS or web endpoint. The current pattern looks "
        "benign and does not indicate active attack pressure.");
}

}  // namespace
}  // namespace tarvenix::network
