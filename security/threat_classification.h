#pragma once

#include <string>

#include "engine/records.h"

namespace tarvenix::security {

// The three grades of a detection, from the worst.
inline constexpr const char* SEVERITY_DANGEROUS = "Dangerous";
inline constexpr const char* SEVERITY_WARNING = "Warning";
inline constexpr const char* SEVERITY_INFORMATIONAL = "Informational";

struct DetectionCounts {
    long long malicious = 0;
    long long suspicious = 0;

    bool operator==(const DetectionCounts&) const = default;
};

// These read a detection's verdict back from its message ("type=..., malicious=..., suspicious=...").
// They work on any issue, never throw, and give 0 counts and the issue's kind as label when the
// message carries no verdict. Counts too large for the type saturate at its maximum.
DetectionCounts issue_detection_counts(const FileIssue& issue);
std::string issue_threat_label(const FileIssue& issue);
std::string issue_severity(const FileIssue& issue);
// The label under which the threat alert groups detections.
std::string issue_summary_label(const FileIssue& issue);

}  // namespace tarvenix::security
