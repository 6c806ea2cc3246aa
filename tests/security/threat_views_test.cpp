// What the threat views derive from the results: the detection rows, the Overview's tallies, the alert's
// groups, banner and text, the report digest, and the security exports' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/security_exports.h"
#include "security/threat_views.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

constexpr const char* DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The views take label and counts from the message text, so the fields are written out here in the
// form the parser reads.
FileIssue detection(const std::string& label, long long malicious, long long suspicious,
                    const std::string& path = "/d/file.exe") {
    return {path, IssueKind::AntivirusDetection,
            "VirusTotal detection: type=" + label + ", malicious=" + std::to_string(malicious) +
                ", suspicious=" + std::to_string(suspicious) + ", sha256=" + DIGEST,
            false};
}

TEST(ThreatViews, DetectionRowsKeepOnlyDetectionsInResultOrder) {
    // Other kinds surround the detections and B comes before A, so a filter that also sorted by
    // path or label would fail.
    const std::vector<FileIssue> results = {
        {"/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
        detection("B", 1, 0, "/b.exe"),
        {"/c.txt", IssueKind::ReadError, "unreadable", false},
        detection("A", 0, 2, "/a.exe"),
    };
    const std::vector<FileIssue> rows = detection_rows(results);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, "/b.exe");
    EXPECT_EQ(rows[1].path, "/a.exe");
    EXPECT_TRUE(detection_rows({{"/a.zip", IssueKind::ZipCorruption, "x", true}}).empty());
}

TEST(ThreatViews, OverviewCardsCountMaliciousThenSuspiciousOnly) {
    // Each detection counts once, by its worst verdict: A with 3 malicious and 1 suspicious goes
    // to malicious alone, B to suspicious, C without verdicts to neither. With D that makes 2 and
    // 1.
    const std::vector<FileIssue> detections = {detection("A", 3, 1), detection("B", 0, 2),
                                               detection("C", 0, 0), detection("D", 1, 0)};
    EXPECT_EQ(tally_detections(detections), (DetectionTally{2, 1}));
    EXPECT_EQ(tally_detections({}), (DetectionTally{0, 0}));
}

TEST(ThreatViews, AlertGroupsBannerAndText) {
    struct Case {
        const char* name;
        std::vector<FileIssue> detections;
        std::vector<std::string> groups;
        std::string families;
        long long dangerous;
        long long suspicious;
    };
    // Groups go by size, then by label: B has 2 files and leads, while A and C tie at 1 and follow
    // in label order. Labels compare by character code, so 'Zeta' comes before 'beta'. With seven
    // labels the group lines stop at five and the banner at three, yet the dangerous count still
    // covers all 7.
    const Case cases[] = {
        {"ties by label, largest first",
         {detection("A", 1, 0), detection("B", 0, 1), detection("B", 2, 0), detection("C", 0, 3)},
         {"B: 2", "A: 1", "C: 1"},
         "B, A, C",
         2,
         2},
        {"seven labels keep five groups and three families",
         {detection("G", 1, 0), detection("F", 1, 0), detection("E", 1, 0), detection("D", 1, 0),
          detection("C", 1, 0), detection("B", 1, 0), detection("A", 1, 0)},
         {"A: 1", "B: 1", "C: 1", "D: 1", "E: 1"},
         "A, B, C",
         7,
         0},
        {"character order puts capitals first",
         {detection("beta", 0, 1), detection("Zeta", 0, 1)},
         {"Zeta: 1", "beta: 1"},
         "Zeta, beta",
         0,
         2},
    };
    for (const Case& c : cases) {
        // 4, 5 and 6 differ from the dangerous and suspicious tallies in every case, so those two
        // fields must come from the detections and not from this argument.
        const ThreatAlertContent content = threat_alert_content(c.detections, {4, 5, 6});
        EXPECT_EQ(content.group_lines, c.groups) << c.name;
        EXPECT_EQ(content.detected, static_cast<long long>(c.detections.size())) << c.name;
        EXPECT_EQ(content.dangerous, c.dangerous) << c.name;
        EXPECT_EQ(content.suspicious, c.suspicious) << c.name;
        EXPECT_NE(content.banner.find("Top threat families: " + c.families + "."), std::string::npos)
            << c.name << ": " << content.banner;
    }

    // The banner adds up verdicts, the text counts files. Malicious verdicts are 4 + 0 + 3 = 7 and
    // suspicious ones 1 + 2 + 0 = 3, while the files are 2 dangerous and 1 suspicious.
    const ThreatAlertContent content =
        threat_alert_content({detection("A", 4, 1), detection("B", 0, 2), detection("B", 3, 0)}, {1, 2, 1});
    EXPECT_EQ(content.banner,
              "Detected 3 threat item(s). Malicious verdicts: 7. Suspicious verdicts: 3. Top "
              "threat families: B, A.");
    EXPECT_EQ(content.text,
              "Threat family overview:\nB: 2\nA: 1\n\nAutomatically quarantined: 1\nDangerous files: 2\n"
              "Suspicious files: 1\n\nOpen Security Center > Threats to review the detections, inspect "
              "VirusTotal labels, and apply response actions.");
}

TEST(ThreatViews, AlertWithoutGroupsSaysSo) {
    const ThreatAlertContent content = threat_alert_content({}, {});
    EXPECT_TRUE(content.group_lines.empty());
    EXPECT_EQ(content.banner,
              "Detected 0 threat item(s). Malicious verdicts: 0. Suspicious verdicts: 0. Top "
              "threat families: Pending classification.");
    // With position 0, rfind can match at the very start alone, which makes this a starts-with
    // test; the rest of the text is not compared.
    EXPECT_EQ(content.text.rfind("Threat family overview:\nNo detailed family names available\n\n", 0), 0u);
}

TEST(ThreatViews, ReportDigestIsSixtyFourHexDigitsAfterTheField) {
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
    struct Case {
        std::string message;
        std::string digest;
    };
    // The field name must be in lower case, but the digits may be in either case and come back
    // unchanged. A sha256= with too few digits does not end the search, as the row with 'abc'
    // shows. 63 digits, or 63 and a 'g', give an empty string instead of a shortened digest.
    const Case cases[] = {
        {"type=X, malicious=1, suspicious=0, sha256=" + std::string(DIGEST), DIGEST},
        {"sha256=" + upper + ", source=live-download-monitor", upper},
        {"sha256=abc, later sha256=" + std::string(DIGEST), DIGEST},
        {"sha256=" + std::string(DIGEST).substr(0, 63), ""},
        {"sha256=" + std::string(DIGEST).substr(0, 63) + "g", ""},
        {"SHA256=" + std::string(DIGEST), ""},
        {"no digest here", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report_digest(c.message), c.digest) << c.message;
    }
}

TEST(SecurityExports, SummaryListsTheWorkspaceAndTheKindsInOrder) {
    SecuritySummaryInputs inputs;
    inputs.mode = "Standard mode";
    inputs.target_folder = "~/scan ü";
    inputs.report_file = "report.txt";
    inputs.backup_folder = "";
    // The zip kind arrives first and is the more frequent, yet the breakdown lists antivirus
    // first, so its order follows neither arrival nor size. The two issues whose flag is true make
    // up the repairable count.
    inputs.issues = {{"/a", IssueKind::ZipCorruption, "x", true},
                     {"/b", IssueKind::AntivirusDetection, "y", false},
                     {"/c", IssueKind::ZipCorruption, "z", true}};
    inputs.quarantine_items = 4;
    EXPECT_EQ(security_summary_text(inputs),
              "Tarvenix Security Summary\n================================\n\nMode: Standard mode\n"
              "Target Folder: ~/scan ü\nReport File: report.txt\nBackup Folder: \nTotal Issues: 3\n"
              "Repairable Issues: 2\nQuarantine Items: 4\n\nIssue Breakdown:\n - antivirus-detection: 1\n"
              " - zip-corruption: 2");
    inputs.issues.clear();
    const std::string empty = security_summary_text(inputs);
    // The expected ending is 38 characters long, 17 up to and including the line break and 21
    // after it. The number has to change along with the wording.
    EXPECT_EQ(empty.substr(empty.size() - 38), "Issue Breakdown:\n - No issues recorded");
}

TEST(SecurityExports, AuditSummaryFramesTheResultsSummary) {
    EXPECT_EQ(audit_summary_text("line one\nline two"),
              "Tarvenix Audit Bundle\n============================\n\nline one\nline two");
}

TEST(SecurityExports, SettingsCopyLeavesOutTheKeyInEveryForm) {
    struct Case {
        const char* name;
        std::string saved;
        std::optional<std::string> copied;
    };
    // Both key names are dropped, while save_vt_key stays, being a setting and not the key. The
    // other members keep their order and are written with two-space indents and escaped non-ASCII
    // characters. Text that does not parse, or whose top level is not an object, gives no copy at
    // all instead of being passed on unfiltered.
    const Case cases[] = {
        {"protected key",
         R"({"target_folder": "C:\\scan", "save_vt_key": true, "vt_api_key_protected": "AQAAANCMnd8=", "drive": "C:"})",
         "{\n  \"target_folder\": \"C:\\\\scan\",\n  \"save_vt_key\": true,\n  \"drive\": \"C:\"\n}"},
        {"older plain key, non-ASCII escaped",
         R"({"vt_api_key": "secret", "report_file": "r\u00e9port.txt", "live_monitor_roots": ["a", "b"]})",
         "{\n  \"report_file\": \"r\\u00e9port.txt\",\n  \"live_monitor_roots\": [\n    \"a\",\n    \"b\"\n  "
         "]\n}"},
        {"not JSON", R"({"vt_api_key": "secret", )", std::nullopt},
        {"not an object", R"(["vt_api_key", "secret"])", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings_without_key(c.saved), c.copied) << c.name;
    }
}

}  // namespace
}  // namespace tarvenix
