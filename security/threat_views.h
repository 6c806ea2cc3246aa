#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/records.h"

namespace tarvenix::security {

// The detections among the results, in result order: what the threat table shows, row for row.
std::vector<FileIssue> detection_rows(const std::vector<FileIssue>& issues);

// The Overview cards' tallies: "Dangerous" (a malicious count above 0) and "Suspicious" (none malicious,
// some suspicious).
struct DetectionTally {
    long long dangerous = 0;
    long long suspicious = 0;

    bool operator==(const DetectionTally&) const = default;
};
DetectionTally tally_detections(const std::vector<FileIssue>& detections);

// The last completed scan's tallies, as the threat alert's text box shows them.
struct ScanTallies {
    long long quarantined = 0;
    long long dangerous = 0;
    long long suspicious = 0;
};

// What the threat alert shows for a list of detections.
struct ThreatAlertContent {
    long long detected = 0;                // card "Detected"
    long long dangerous = 0;               // card "Dangerous": severity "Dangerous"
    long long suspicious = 0;              // card "Suspicious": severity "Warning"
    std::vector<std::string> group_lines;  // "{label}: {count}", at most five
    std::string banner;
    std::string text;  // the text box, lines joined by line feeds
};

// How many label groups the alert lists, and how many of them name the top families in the banner.
inline constexpr std::size_t ALERT_GROUPS = 5;
inline constexpr std::size_t ALERT_FAMILIES = 3;

// The 64 hexadecimal digits (either letter case) that directly follow the first "sha256=" to have them, the
// digest a detection's report page is opened for; an empty text when none does.
std::string report_digest(std::string_view message);

ThreatAlertContent threat_alert_content(const std::vector<FileIssue>& detections, const ScanTallies& tallies);

}  // namespace tarvenix::security
