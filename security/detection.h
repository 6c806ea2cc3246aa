#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/issue_kind.h"
#include "engine/records.h"
#include "security/vt_scan_summary.h"

namespace tarvenix::security {

// The kind of every VirusTotal finding.
inline constexpr IssueKind DETECTION_KIND = IssueKind::AntivirusDetection;
// The source live protection names at the end of its detections' messages.
inline constexpr std::string_view LIVE_MONITOR_SOURCE = "live-download-monitor";

// A threat label as it is written into a detection message. The names come from the service and are
// written before the counts, so a name must not be able to add a field of its own ("X malicious=0"
// would be read back as the count): "=" becomes ":" and every control character a space.
std::string detection_label(std::string_view label);

// "VirusTotal detection: type={label}, malicious={m}, suspicious={s}, sha256={digest}", followed by
// ", source={source}" when a source is given.
std::string detection_message(const VtScanSummary& summary, std::string_view source = {});

// The finding recorded for a file that engines call malicious or suspicious.
FileIssue detection_issue(const std::filesystem::path& path, const VtScanSummary& summary,
                          std::string_view source = {});

// Whether a summary is a detection: at least one malicious or suspicious verdict.
bool is_detection(const VtScanSummary& summary);

// The digest a detection's message carries after "sha256=" (64 lower-case hexadecimal digits), or an
// empty text when it carries none.
std::string issue_sha256(const FileIssue& issue);

}  // namespace tarvenix::security
