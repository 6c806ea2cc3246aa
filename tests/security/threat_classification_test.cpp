/*
 * Feeds hand-written issue messages to the functions that read verdict counts, a label and a
 * severity out of them, and compares all the results for each message. One table covers field
 * order, missing or empty fields and numbers at the edge of the range; a second test uses an
 * extremely long number.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "security/threat_classification.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

// 9223372036854775807, the value at which counts are expected to stop.
constexpr long long MAX = std::numeric_limits<long long>::max();
constexpr const char* DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct ClassificationCase {
    const char* name;
    std::string kind;
    std::string message;
    long long malicious;
    long long suspicious;
    std::string label;
    std::string severity;
};

// Counts are passed as text so that a case can hold leading zeros or numbers no integer type could
// carry.
std::string detection(const std::string& label, const std::string& malicious, const std::string& suspicious) {
    return "VirusTotal detection: type=" + label + ", malicious=" + malicious + ", suspicious=" + suspicious +
           ", sha256=" + DIGEST;
}

TEST(ThreatClassificationTest, ReadsCountsLabelAndSeverityFromMessage) {
    const std::string av = "antivirus-detection";
    // Any malicious verdict gives "Dangerous", otherwise any suspicious one gives "Warning", and
    // none gives "Informational". A label ends at the first comma and loses its outer blanks; one
    // of blanks only stays empty, whereas a message with no usable type= falls back to the kind.
    // "malicious=none" is passed over for the later "malicious=5". 18446744073709551616 is 2^64,
    // which would wrap to 0 in 64 bits, and 9223372036854775808 is one above MAX; both must give
    // MAX.
    const std::vector<ClassificationCase> cases = {
        {"malicious verdicts", av, detection("Trojan.Gen", "12", "0"), 12, 0, "Trojan.Gen", "Dangerous"},
        {"suspicious only", av, detection("Heur.Packed", "0", "2"), 0, 2, "Heur.Packed", "Warning"},
        {"no verdicts", av, detection("Known malicious or suspicious reputation", "0", "0"), 0, 0,
         "Known malicious or suspicious reputation", "Informational"},
        {"label of three names reads as the first", av, detection("Adware.Y, Backdoor.Q, Ransom.R", "3", "0"),
         3, 0, "Adware.Y", "Dangerous"},
        {"other kind without fields", "zip-corruption", "The ZIP archive has an invalid structure.", 0, 0,
         "zip-corruption", "Informational"},
        {"label of spaces only", av, "VirusTotal detection: type=   , malicious=0, suspicious=1", 0, 1, "",
         "Warning"},
        {"four-digit count", av, detection("X", "1234", "0"), 1234, 0, "X", "Dangerous"},
        {"live protection's source field", av,
         detection("Worm.Z", "0", "4") + ", source=live-download-monitor", 0, 4, "Worm.Z", "Warning"},
        {"fields in another order", av, "suspicious=7, sha256=ab, type= Evil ,malicious=1", 1, 7, "Evil",
         "Dangerous"},
        {"first field followed by digits counts", av, "type=X, malicious=none, malicious=5, suspicious=", 5,
         0, "X", "Dangerous"},
        {"type= followed by a comma is skipped", av, "type=, type=Second, malicious=0", 0, 0, "Second",
         "Informational"},
        {"type= at the very end gives the kind", av, "malicious=0, type=", 0, 0, av, "Informational"},
        {"leading zeros", av, detection("Z", "0007", "000"), 7, 0, "Z", "Dangerous"},
        {"count beyond the integer range saturates", av,
         detection("Huge", "99999999999999999999999999999999999999", "18446744073709551616"), MAX, MAX,
         "Huge", "Dangerous"},
        {"largest value fits exactly", av, detection("Edge", "9223372036854775807", "9223372036854775808"),
         MAX, MAX, "Edge", "Dangerous"},
        {"empty message", av, "", 0, 0, av, "Informational"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileIssue issue{"C:/Downloads/x.exe", c.kind, c.message, false};
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(issue_detection_counts(issue), (DetectionCounts{c.malicious, c.suspicious}));
        EXPECT_EQ(issue_threat_label(issue), c.label);
        EXPECT_EQ(issue_summary_label(issue), c.label);
        EXPECT_EQ(issue_severity(issue), c.severity);
    }
}

TEST(ThreatClassificationTest, VeryLongDigitRunsNeitherThrowNorOverflow) {
    // 100000 nines would make a throwing conversion such as std::stoll() fail. The suspicious
    // count of 1 shows that parsing still reaches the field after the long number.
    const FileIssue issue{"x", "antivirus-detection",
                          "malicious=" + std::string(100000, '9') + ", suspicious=1", false};
    EXPECT_EQ(issue_detection_counts(issue), (DetectionCounts{MAX, 1}));
    EXPECT_EQ(issue_severity(issue), "Dangerous");
}

}  // namespace
}  // namespace tarvenix
