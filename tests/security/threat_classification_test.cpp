/*
 * Checks how verdict counts, threat label and severity are read back out of an issue's free-text
 * message, which is where detections carry these fields. One table pairs messages, well formed and
 * damaged, with the expected results and runs each through the four readers. A second test takes
 * the severity names in both directions, and a third feeds in a digit run far longer than a long
 * long can hold. The tests share no state, so a new message shape needs just another table row.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "security/threat_classification.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

constexpr long long MAX = std::numeric_limits<long long>::max();
constexpr const char* DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct ClassificationCase {
    const char* name;
    IssueKind kind;
    std::string message;
    long long malicious;
    long long suspicious;
    std::string label;
    Severity severity;
};

// The counts are strings, so a row can hold leading zeros or values that no long long could store.
std::string detection(const std::string& label, const std::string& malicious, const std::string& suspicious) {
    return "VirusTotal detection: type=" + label + ", malicious=" + malicious + ", suspicious=" + suspicious +
           ", sha256=" + DIGEST;
}

TEST(ThreatClassificationTest, ReadsCountsLabelAndSeverityFromMessage) {
    const IssueKind av = IssueKind::AntivirusDetection;
    // Severity follows the counts: a malicious count above zero gives Dangerous, otherwise a
    // suspicious one above zero gives Warning, otherwise Informational. So 1 malicious and 7
    // suspicious is Dangerous. A field without digits is passed over: 'malicious=none,
    // malicious=5' counts 5. Oversized counts stop at MAX, as 9223372036854775808, one above it,
    // does.
    const std::vector<ClassificationCase> cases = {
        {"malicious verdicts", av, detection("Trojan.Gen", "12", "0"), 12, 0, "Trojan.Gen",
         Severity::Dangerous},
        {"suspicious only", av, detection("Heur.Packed", "0", "2"), 0, 2, "Heur.Packed", Severity::Warning},
        {"no verdicts", av, detection("Known malicious or suspicious reputation", "0", "0"), 0, 0,
         "Known malicious or suspicious reputation", Severity::Informational},
        {"label of three names reads as the first", av, detection("Adware.Y, Backdoor.Q, Ransom.R", "3", "0"),
         3, 0, "Adware.Y", Severity::Dangerous},
        {"other kind without fields", IssueKind::ZipCorruption, "The ZIP archive has an invalid structure.",
         0, 0, "zip-corruption", Severity::Informational},
        {"label of spaces only", av, "VirusTotal detection: type=   , malicious=0, suspicious=1", 0, 1, "",
         Severity::Warning},
        {"four-digit count", av, detection("X", "1234", "0"), 1234, 0, "X", Severity::Dangerous},
        {"live protection's source field", av,
         detection("Worm.Z", "0", "4") + ", source=live-download-monitor", 0, 4, "Worm.Z", Severity::Warning},
        {"fields in another order", av, "suspicious=7, sha256=ab, type= Evil ,malicious=1", 1, 7, "Evil",
         Severity::Dangerous},
        {"first field followed by digits counts", av, "type=X, malicious=none, malicious=5, suspicious=", 5,
         0, "X", Severity::Dangerous},
        {"type= followed by a comma is skipped", av, "type=, type=Second, malicious=0", 0, 0, "Second",
         Severity::Informational},
        {"type= at the very end gives the kind", av, "malicious=0, type=", 0, 0, to_text(av),
         Severity::Informational},
        {"leading zeros", av, detection("Z", "0007", "000"), 7, 0, "Z", Severity::Dangerous},
        {"count beyond the integer range saturates", av,
         detection("Huge", "99999999999999999999999999999999999999", "18446744073709551616"), MAX, MAX,
         "Huge", Severity::Dangerous},
        {"largest value fits exactly", av, detection("Edge", "9223372036854775807", "9223372036854775808"),
         MAX, MAX, "Edge", Severity::Dangerous},
        {"empty message", av, "", 0, 0, to_text(av), Severity::Informational},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileIssue issue{"C:/Downloads/x.exe", c.kind, c.message, false};
        EXPECT_EQ(issue_detection_counts(issue), (DetectionCounts{c.malicious, c.suspicious}));
        // Labels are trimmed, so ' Evil ' reads as 'Evil' and three spaces read as an empty label.
        // The kind's text steps in when no type= has anything after it.
        EXPECT_EQ(issue_threat_label(issue), c.label);
        EXPECT_EQ(issue_summary_label(issue), c.label);
        EXPECT_EQ(issue_severity(issue), c.severity);
    }
}

TEST(ThreatClassificationTest, EachSeverityHasItsTextAndIsReadBackFromIt) {
    const struct {
        Severity severity;
        const char* text;
    } cases[] = {
        {Severity::Dangerous, "Dangerous"},
        {Severity::Warning, "Warning"},
        {Severity::Informational, "Informational"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_text(c.severity), c.text);
        EXPECT_EQ(severity_from_text(c.text), c.severity) << c.text;
    }
    // Matching is exact: other case, a trailing space or an unknown name gives no value instead of
    // a default severity.
    for (const char* other : {"", "dangerous", "Warning ", "Critical", "Healthy", "Suspicious"}) {
        EXPECT_FALSE(severity_from_text(other).has_value()) << other;
    }
}

TEST(ThreatClassificationTest, VeryLongDigitRunsNeitherThrowNorOverflow) {
    // A conversion that throws when out of range, such as std::stoll, would fail here. The run of
    // nines must end at MAX, and the field after it must still read as 1.
    const FileIssue issue{"x", IssueKind::AntivirusDetection,
                          "malicious=" + std::string(100000, '9') + ", suspicious=1", false};
    EXPECT_EQ(issue_detection_counts(issue), (DetectionCounts{MAX, 1}));
    EXPECT_EQ(issue_severity(issue), Severity::Dangerous);
}

}  // namespace
}  // namespace tarvenix
