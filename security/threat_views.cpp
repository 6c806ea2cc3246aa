/*
 * Turns lists of issues into what the threat views display. detection_rows filters results by
 * kind, tally_detections counts them for the cards, and threat_alert_content makes one pass that
 * collects severities, verdict sums and label groups before it writes the banner and the text box.
 * The functions keep no state; counts, grades and labels come from the threat classification
 * functions.
 */
#include "security/threat_views.h"

#include <algorithm>
#include <limits>
#include <map>

#include "security/detection.h"
#include "security/threat_classification.h"

namespace tarvenix::security {

namespace {

// b must not be negative, or the subtraction would itself overflow; counts read from messages
// never are. With a at two below the maximum and b at 5, the result is the maximum.
long long saturating_add(long long a, long long b) {
    return a > std::numeric_limits<long long>::max() - b ? std::numeric_limits<long long>::max() : a + b;
}

constexpr std::string_view DIGEST_FIELD = "sha256=";
constexpr std::size_t DIGEST_DIGITS = 64;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string report_digest(std::string_view message) {
    for (std::size_t at = message.find(DIGEST_FIELD); at != std::string_view::npos;
         at = message.find(DIGEST_FIELD, at + 1)) {
        const std::string_view digits = message.substr(at + DIGEST_FIELD.size(), DIGEST_DIGITS);
        // substr stops at the end of the message and can return fewer characters, so the size is
        // checked too. Of a longer run of digits the first 64 are taken.
        if (digits.size() == DIGEST_DIGITS && std::all_of(digits.begin(), digits.end(), is_hex)) {
            return std::string(digits);
        }
    }
    return {};
}

std::vector<FileIssue> detection_rows(const std::vector<FileIssue>& issues) {
    std::vector<FileIssue> rows;
    std::copy_if(issues.begin(), issues.end(), std::back_inserter(rows),
                 [](const FileIssue& issue) { return issue.kind == DETECTION_KIND; });
    return rows;
}

DetectionTally tally_detections(const std::vector<FileIssue>& detections) {
    DetectionTally tally;
    for (const FileIssue& issue : detections) {
        const DetectionCounts counts = issue_detection_counts(issue);
        // An issue adds to one tally at most: malicious=2 with suspicious=5 counts as dangerous
        // only, and one with both counts at 0 adds to neither.
        if (counts.malicious > 0) {
            ++tally.dangerous;
        } else if (counts.suspicious > 0) {
            ++tally.suspicious;
        }
    }
    return tally;
}

// The cards and the banner are computed from the detections, while the three counts at the end of
// the text box are copied from tallies, so the two can differ.
ThreatAlertContent threat_alert_content(const std::vector<FileIssue>& detections,
                                        const ScanTallies& tallies) {
    ThreatAlertContent content;
    content.detected = static_cast<long long>(detections.size());
    long long malicious_verdicts = 0;
    long long suspicious_verdicts = 0;
    std::map<std::string, long long> per_label;
    for (const FileIssue& issue : detections) {
        const Severity severity = issue_severity(issue);
        content.dangerous += severity == Severity::Dangerous ? 1 : 0;
        content.suspicious += severity == Severity::Warning ? 1 : 0;
        const DetectionCounts counts = issue_detection_counts(issue);
        // These sum verdicts, not files: two detections with malicious=3 and malicious=4 add 2 to
        // dangerous but 7 here.
        malicious_verdicts = saturating_add(malicious_verdicts, counts.malicious);
        suspicious_verdicts = saturating_add(suspicious_verdicts, counts.suspicious);
        ++per_label[issue_summary_label(issue)];
    }

    // Largest groups first; equal counts by label in character order (the map's order, kept by the
    // stable sort).
    std::vector<std::pair<std::string, long long>> groups(per_label.begin(), per_label.end());
    // Labels A with 1, B with 3 and C with 1 come out as B, A, C.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (groups.size() > ALERT_GROUPS) {
        groups.resize(ALERT_GROUPS);
    }
    std::string families;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        content.group_lines.push_back(groups[i].first + ": " + std::to_string(groups[i].second));
        if (i < ALERT_FAMILIES) {
            // Joins the first ALERT_FAMILIES labels without their counts, as in "B, A, C"; the
            // separator goes before each label but the first.
            families += (i == 0 ? "" : ", ") + groups[i].first;
        }
    }
    if (families.empty()) {
        families = "Pending classification";
    }
    content.banner = "Detected " + std::to_string(content.detected) +
                     " threat item(s). Malicious verdicts: " + std::to_string(malicious_verdicts) +
                     ". Suspicious verdicts: " + std::to_string(suspicious_verdicts) +
                     ". Top threat families: " + families + ".";

    std::string text = "Threat family overview:\n";
    if (content.group_lines.empty()) {
        text += "No detailed family names available\n";
    }
    for (const std::string& line : content.group_lines) {
        text += line + "\n";
    }
    text +=
        "\nAutomatically quarantined: " + std::to_string(tallies.quarantined) +
        "\nDangerous files: " + std::to_string(tallies.dangerous) +
        "\nSuspicious files: " + std::to_string(tallies.suspicious) +
        "\n\nOpen Security Center > Threats to review the detections, inspect VirusTotal labels, and apply "
        "response actions.";
    content.text = text;
    return content;
}

}  // namespace tarvenix::security
