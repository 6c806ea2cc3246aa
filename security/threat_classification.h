#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/records.h"

namespace tarvenix::security {

// The three grades of a detection, from the worst. Code compares the type; its text (what the threat
// table shows) comes from the one table in threat_classification.cpp.
enum class Severity {
    Dangerous,      // "Dangerous": a malicious count above 0
    Warning,        // "Warning": none malicious, a suspicious count above 0
    Informational,  // "Informational": neither
};

const std::string& to_text(Severity severity);
// Nothing for a text that names no severity.
std::optional<Severity> severity_from_text(std::string_view text);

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
Severity issue_severity(const FileIssue& issue);
// The label under which the threat alert groups detections.
std::string issue_summary_label(const FileIssue& issue);

}  // namespace tarvenix::security
