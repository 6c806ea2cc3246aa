// The Live Network tab's texts and row filter, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/live_network_text.h"

namespace tarvenix::network {
namespace {

// Local ports count up from 40000 so the rows differ, while the shared remote makes them add up to
// a single peer.
std::vector<ConnectionRow> many_rows(int count) {
    std::vector<ConnectionRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({"TCP", "10.0.0.5:" + std::to_string(40000 + i), "198.51.100.7:443", "ESTABLISHED"});
    }
    return rows;
}

TEST(LiveNetworkFilter, StateBoxAndSearchSelectRows) {
    const std::vector<ConnectionRow> rows = {
        {"TCP", "10.0.0.5:50001", "203.0.113.9:443", "ESTABLISHED"},
        {"TCP", "10.0.0.5:443", "198.51.100.2:61000", "time_wait"},
        {"TCP", "10.0.0.5:50002", "203.0.113.9:8080", "SYN_SENT"},
        {"UDP", "0.0.0.0:5353", "*:*", "LISTENING"},
        {"TCP", "[FE80::1]:50003", "[2001:DB8::5]:22", "CLOSE_WAIT"},
    };
    // kept holds positions in rows, in input order, rather than copies of the rows. State and
    // search must both match: 8080 occurs in row 2, but that row is SYN_SENT, so asking for
    // established gives nothing. The search covers protocol, both addresses and state, which is
    // why udp finds row 3 and Time_Wait finds row 1.
    const struct {
        StateFilter state;
        std::string search;
        std::vector<std::size_t> kept;
    } cases[] = {
        {StateFilter::all, "", {0, 1, 2, 3, 4}}, {StateFilter::established, "", {0}},
        {StateFilter::time_wait, "", {1}},  // the state is compared upper-cased
        {StateFilter::syn_sent, "", {2}},        {StateFilter::listening, "", {3}},
        {StateFilter::all, "443", {0, 1}},  // local or remote
        {StateFilter::all, "  udp ", {3}},  // trimmed, any case
        {StateFilter::all, "2001:db8", {4}},     {StateFilter::all, "Time_Wait", {1}},
        {StateFilter::established, "8080", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter_live_network_rows(rows, c.state, c.search), c.kept) << c.search;
    }
}

// The first number is how many rows passed the filter, the second how many the table shows. The
// extra wording appears only when they differ.
TEST(LiveNetworkFilter, VisibleCountSaysWhenTheTableIsCut) {
    EXPECT_EQ(visible_connections_text(0, 0), "0 visible connections");
    EXPECT_EQ(visible_connections_text(200, 200), "200 visible connections");
    EXPECT_EQ(visible_connections_text(250, 200), "250 visible connections, showing first 200");
}

// 0.729 must show 72%, where rounding would give 73%, and 0.999 must not reach 100%. The fractions
// guard the other side: in binary floating point 0.29 times 100 comes out just below 29, so plain
// truncation of the product would print 28%.
TEST(LiveNetworkSummary, ConcentrationIsCutToAWholePercent) {
    const struct {
        double ratio;
        std::string text;
    } cases[] = {{0.0, "0%"},           {0.729, "72%"},      {0.999, "99%"},
                 {29.0 / 100.0, "29%"}, {7.0 / 25.0, "28%"}, {1.0, "100%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(concentration_percent_text(c.ratio), c.text) << c.ratio;
    }
}

// A null summary means no snapshot, and the whole text is then replaced by the hint, whatever the
// other arguments are.
TEST(LiveNetworkSummary, WithoutASnapshotItSaysHowToGetOne) {
    EXPECT_EQ(live_network_summary_text(nullptr, "-", {}),
              "No live network snapshot is available yet.\n"
              "Start monitoring or refresh the snapshot to generate an executive summary.");
}

TEST(LiveNetworkSummary, LinesOfACriticalSnapshot) {
    // Nearly all counts differ from one another, so a value printed under the wrong label changes
    // the text. The negative growth checks that the sign is kept.
    NetworkRiskSummary s;
    s.total = 40;
    s.established = 2;
    s.listening = 3;
    s.syn_sent = 20;
    s.time_wait = 1;
    s.external_peers = 2;
    s.top_remote_host = "203.0.113.9";
    s.top_remote_count = 29;
    s.growth = -4;
    s.concentration_ratio = 0.729;
    // The rows passed below are empty, so the source lines can only come from this list.
    s.suspect_sources = {{"203.0.113.9", 29}, {"2001:db8::5", 1}};
    s.severity = "Critical";
    s.summary = "Sentence.";
    s.reason = "Reason.";
    EXPECT_EQ(
        live_network_summary_text(&s, "2027-01-01 10:00:00", {}),
        "Severity: Critical\nSummary: Sentence.\nAnalysis: Reason.\nLast snapshot: 2027-01-01 10:00:00\n"
        "Live connections: 40\nEstablished: 2\nListening: 3\nSYN Sent: 20\nTime Wait: 1\n"
        "External peers: 2\nTop remote host: 203.0.113.9 (29)\nConcentration ratio: 72%\n"
        "Burst growth: -4\n\nTop remote sources:\n- 203.0.113.9: 29 connection(s)\n"
        "- 2001:db8::5: 1 connection(s)\n\nRecommendation:\nImmediate review recommended. Inspect "
        "suspicious peers, confirm expected traffic, and isolate unknown high-volume endpoints.");
}

TEST(LiveNetworkSummary, SourcesFallBackToThePeersThenToTheNoneLine) {
    NetworkRiskSummary s;  // no severity, no sentence: the fallbacks
    s.summary.clear();
    // With no suspect sources in the summary, the list is worked out from these rows. The host
    // keeps its brackets there, unlike the bare addresses a filled-in list holds in the test
    // above.
    const std::vector<ConnectionRow> rows = {{"TCP", "a:1", "[2001:db8::5]:443", "ESTABLISHED"}};
    const std::string with_peers = live_network_summary_text(&s, "-", rows);
    EXPECT_NE(with_peers.find("Severity: Unknown\nSummary: -\nAnalysis: -\n"), std::string::npos);
    EXPECT_NE(with_peers.find("Top remote sources:\n- [2001:db8::5]: 1 connection(s)\n\n"),
              std::string::npos);
    EXPECT_NE(with_peers.find("Traffic profile is currently healthy."), std::string::npos);
    const std::string without = live_network_summary_text(&s, "-", {});
    EXPECT_NE(
        without.find("Top remote sources:\n- No external peer concentration detected\n\nRecommendation:\n"),
        std::string::npos);
    // The text goes into a box and a report that add their own breaks, so it must not end in one.
    EXPECT_NE(without.back(), '\n');
    // Only the severity changes here, which shows that the recommendation follows it and not the
    // counts.
    s.severity = "Warning";
    EXPECT_NE(
        live_network_summary_text(&s, "-", {}).find("\nSuspicious concentration detected. Review the source"),
        std::string::npos);
}

TEST(LiveNetworkStatus, BadgeFollowsTheStatusText) {
    // The word critical is looked for in any case and with blanks around it. Warning and
    // monitoring share one badge, and other texts, the empty one included, fall back to READY.
    const struct {
        std::string status;
        std::string badge;
    } cases[] = {
        {"Live network critical", "NETWORK RISK CRITICAL"},
        {"  CRITICAL  ", "NETWORK RISK CRITICAL"},
        {"Live network warning", "NETWORK MONITOR ACTIVE"},
        {"Live network monitoring", "NETWORK MONITOR ACTIVE"},
        {"Inactive", "NETWORK MONITOR READY"},
        {"", "NETWORK MONITOR READY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_network_badge_text(c.status), c.badge) << c.status;
    }
}

TEST(LiveNetworkStatus, FeedLineHeaderAndAlertTexts) {
    // The severity is upper-cased, while the message passes through as given, markup characters
    // included.
    EXPECT_EQ(live_network_feed_line("09:05:01", "critical", "<b>x</b>"), "[09:05:01] [CRITICAL] <b>x</b>");
    NetworkRiskSummary s;
    s.severity = "Warning";
    s.summary = "Sentence.";
    s.top_remote_host = "203.0.113.9";
    s.top_remote_count = 14;
    EXPECT_EQ(
        live_network_header_text(s),
        "Suspicious remote concentration detected from 203.0.113.9 with 14 connection(s). Review if this "
        "traffic is expected.");
    EXPECT_EQ(live_network_source_line(s), "Sentence. Source: 203.0.113.9 (14 connections).");

    // Three rows to the same remote host on port 443 become one peer line with a count of 3; the
    // port plays no part.
    const std::string details = live_network_alert_details(s, "2027-01-01 10:00:00", many_rows(3));
    EXPECT_NE(details.find("Top remote peers:\n198.51.100.7: 3\n\nImmediate response guidance:\n1. "),
              std::string::npos);
    // Without rows there are no peers to list, and a sentence takes the place of the list.
    EXPECT_NE(live_network_alert_details(s, "-", {}).find("No concentrated external peers identified"),
              std::string::npos);
}

// Compares the whole report byte for byte, so labels, order, blank lines and line ends are all
// fixed by it. Line breaks inside the inputs, such as those in the summary and the feed, come out
// as \r\n like the rest, and the report ends with one.
TEST(LiveNetworkReports, IncidentReportBytes) {
    IncidentReportInputs in;
    // Filled by position, so the order must match the struct: status, severity, snapshot time, the
    // six counts, top host, growth, summary text and feed. All are strings, so the compiler would
    // not notice two being swapped.
    in.fields = {"Live network critical",
                 "Critical",
                 "2027-01-01 10:00:00",
                 "40",
                 "2",
                 "3",
                 "20",
                 "1",
                 "2",
                 "203.0.113.9",
                 "0",
                 "Severity: Critical\nSummary: x",
                 "[10:00:00] [INFO] one\n[10:00:01] [INFO] two"};
    in.generated = "2027-01-01 10:00:05";
    in.auto_block_enabled = true;
    in.auto_block_threshold = 3;
    // This text already has its bullets and is used as it stands, whereas peers and blocked hosts
    // are passed as data and get their bullets from the report.
    in.trusted_hosts_box = "- 1.1.1.1\n- 8.8.8.8";
    in.top_peers = {{"203.0.113.9", 29}};
    in.recent_blocked_hosts = {"203.0.113.9"};
    EXPECT_EQ(
        live_network_incident_report(in),
        "Tarvenix Live Network Incident Report\r\nGenerated: 2027-01-01 10:00:05\r\n\r\n"
        "Status: Live network critical\r\nSeverity: Critical\r\nLast Snapshot: 2027-01-01 10:00:00\r\n"
        "Live Connections: 40\r\nEstablished: 2\r\nListening: 3\r\nSYN Sent: 20\r\nTime Wait: 1\r\n"
        "External Peers: 2\r\nTop Remote Host: 203.0.113.9\r\nBurst Growth: 0\r\n"
        "Auto-block Enabled: Yes\r\nAuto-block Threshold: 3 critical hit(s)\r\n\r\n"
        "Trusted Hosts:\r\n- 1.1.1.1\r\n- 8.8.8.8\r\n\r\nTop Remote Peers:\r\n"
        "- 203.0.113.9: 29 connection(s)\r\n\r\nExecutive Summary:\r\nSeverity: Critical\r\nSummary: x\r\n"
        "\r\nRecent Blocked Hosts:\r\n- 203.0.113.9\r\n\r\nFeed:\r\n[10:00:00] [INFO] one\r\n"
        "[10:00:01] [INFO] two\r\n");

    // Empty lists must still leave a line under their headings, so a reader can tell nothing was
    // found from a section left out.
    in.top_peers.clear();
    in.recent_blocked_hosts.clear();
    const std::string empty = live_network_incident_report(in);
    EXPECT_NE(empty.find("Top Remote Peers:\r\n- No concentrated peers\r\n"), std::string::npos);
    EXPECT_NE(empty.find("Recent Blocked Hosts:\r\n- None\r\n"), std::string::npos);
    EXPECT_EQ(incident_report_file_name("20270101_100005"),
              "tarvex_live_network_incident_20270101_100005.txt");
}

// Unlike the incident report, this text uses plain \n breaks and stops right after the feed. It
// also labels the total Connections instead of Live Connections, so the two formats cannot be
// compared line by line.
TEST(LiveNetworkReports, ClipboardReportHasNoFinalBreak) {
    LiveNetworkReportFields f{"Inactive", "Healthy", "-", "0", "0",   "0",   "0",
                              "0",        "0",       "-", "0", "box", "feed"};
    EXPECT_EQ(live_network_clipboard_report(f),
              "Status: Inactive\nSeverity: Healthy\nLast Snapshot: -\nConnections: 0\nEstablished: 0\n"
              "Listening: 0\nSYN Sent: 0\nTime Wait: 0\nExternal Peers: 0\nTop Remote Host: -\n"
              "Burst Growth: 0\n\nExecutive Summary:\nbox\n\nFeed:\nfeed");
}

}  // namespace
}  // namespace tarvenix::network
